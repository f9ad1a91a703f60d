// The campaign script reader: one call runs script lines from
// CampaignScriptPosition on (save screens and videos itself) until a line
// names a stage (True), the campaign end hands out the extra stage (True),
// or the script ends or the game is leaving (False). The game finds every
// line by extracting the script from its pack again and reading it from the
// start; the script cannot change during a call, so here the first line of a
// call extracts and reads it once (up to the last line that can run) and the
// later lines of the call take the same lines and the same end of file.
#include "game/screens/screens_internal.h"
#include <SDL.h>
#include <vector>
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

using namespace scr;

namespace {
enum : int32_t {
    GAME_STATE_MENU = 9, GAME_STATE_LEAVING = 10,
    POSITION_LAST = 9999, POSITION_DONE = 10000,
    KEY_SHORT = 4, KEY_LONG = 7,
    NOTICE_HEIGHT = 18, NOTICE_X_A = 372, NOTICE_X_B = 376, NOTICE_Y = 490,
    FRAME_W = 800, FRAME_H = 600,
    CLOSING_HIGH_FROM = 2,
};
enum : uint32_t {
    OPEN_INPUT = 1u, RECLEN_NONE = 0xFFFFFFFFu,
    STRCOMP_TEXT = 1u,
};
// Frame cells of one call.
enum : uint32_t {
    F_RESULT = 0,    // Integer: the function's value
    F_FALSE = 2,     // Integer False (register flag, present flag, opaque)
    F_LINE = 4,      // String: the current line
    F_FOLDER = 8,    // String: the extraction folder
    F_REQUEST = 12,  // String: the pack request
    F_NAME = 16,     // String: a video's name
    F_LAST = 20,     // String: the video call's last argument
    F_FACE = 24,     // String: font face
    F_TEXT = 28,     // String: the notice text
    F_COLOUR = 32,   // Long: text colour
    F_BACK = 36,     // Long: background colour
    F_FILL = 40,     // Long: BltColorFill's result
    F_DELIM = 44,    // String: the stage line's delimiter
    F_MISSING = 48,  // Variant: a missing argument
    F_VAR_A = 64,    // Variant: StrComp's left text; the splitter's result
    F_VAR_B = 80,    // Variant: StrComp's right text; Dir's path
    F_VAR_R = 96,    // Variant: StrComp's result
    F_BYTES = 112,
};

// The script as one call read it: its lines (at most those that can run) and
// whether the file ended after the last of them.
struct script_lines {
    bool read = false;
    std::vector<std::vector<uint16_t>> lines;
    bool ended = false;
};

struct campaign {
    guest_cpu* cpu;
    gk_frame& f;
    uint32_t me;
    script_lines script;
};

// StrComp(Left$(line, n), keyword, text mode) = 0.
bool keyword(campaign& c, uint32_t key, uint32_t n) {
    uint32_t head = gk_left(gm_rd32(c.f.at(F_LINE)), n);
    var_set_bstr(c.f.at(F_VAR_A), head);
    var_set_bstr(c.f.at(F_VAR_B), gk_lit_bstr_dup(key));
    gk_import(c.cpu, "__vbaStrCompVar", {c.f.at(F_VAR_R), STRCOMP_TEXT, c.f.at(F_VAR_B), c.f.at(F_VAR_A)});
    bool match = gk_eq(var_to_r8(c.cpu, c.f.at(F_VAR_R)), 0.0);
    var_clear(c.cpu, c.f.at(F_VAR_R));
    var_clear(c.cpu, c.f.at(F_VAR_A));
    var_clear(c.cpu, c.f.at(F_VAR_B));
    return match;
}

// The rest of the current line after its keyword of four characters (a new BSTR).
uint32_t rest_of_line(campaign& c) {
    uint32_t line = gm_rd32(c.f.at(F_LINE));
    return gk_right(line, (uint32_t)gk_add32((int32_t)bstr_len(line), -KEY_SHORT));
}

void score_loop(campaign& c) {
    const int32_t last = gm_rdi32(gd::LastPlayerIndex);
    for (gk_for l(c.me + me::LoopI, 0, last); l.test(); l.next()) {
        uint32_t p = gk_fixed_elem(c.me + me::Players, l.i());
        if (!p) continue;
        gk_call(c.cpu, PROC_SCORE_ENTER,
                {p + rec::PlayerRecord::PlayerName, p + rec::PlayerRecord::Score, p + rec::PlayerRecord::RunId});
    }
}

void video_notice(campaign& c) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me, dc = me + me::TextDC;
    uint32_t bb = gm_rd32(me + me::BackBuffer);
    // 1, 2.
    gk_method(cpu, bb, GK_DDSURFACE7_GETDC, {dc}, GK_IFACE_DDSURFACE7);
    gm_wr32(c.f.at(F_FACE), gk_lit_bstr(LIT_NOTICE_FONT));
    gk_call(cpu, PROC_FONT_MAKE, {dc, c.f.at(F_FACE), NOTICE_HEIGHT});
    // 3.
    bool first = gk_str_eq(gm_rd32(gd::LanguageCode), gk_lit_bstr(LIT_NOTICE_LANG));
    gm_wr32(c.f.at(F_TEXT), gk_lit_bstr(first ? LIT_NOTICE_TEXT_A : LIT_NOTICE_TEXT_B));
    int32_t x = first ? NOTICE_X_A : NOTICE_X_B;
    // 4. White, transparent background.
    gm_wr32(c.f.at(F_COLOUR), rgb(255, 255, 255));
    gm_wr32(c.f.at(F_BACK), 0);
    gm_wr16(c.f.at(F_FALSE), GK_FALSE);
    gk_call(cpu, PROC_TEXT_OUT,
            {c.f.at(F_TEXT), (uint32_t)x, (uint32_t)NOTICE_Y, dc, c.f.at(F_COLOUR), c.f.at(F_BACK), c.f.at(F_FALSE)});
    // 5, 6.
    gk_call(cpu, PROC_FONT_DROP, {dc});
    gk_method(cpu, bb, GK_DDSURFACE7_RELEASEDC, {gm_rd32(dc)}, GK_IFACE_DDSURFACE7);
    gk_form1(cpu, me, f1::g_004D0D80, {c.f.at(F_FALSE)});
}

void play_video(campaign& c, uint32_t name) {
    gm_wr32(c.f.at(F_NAME), name);
    gm_wr32(c.f.at(F_LAST), gk_lit_bstr(LIT_VIDEO_LAST));
    gk_form1(c.cpu, c.me, f1::g_00551930, {c.f.at(F_NAME), c.f.at(F_LAST)});
    bstr_free(gm_rd32(c.f.at(F_NAME)));
    gm_wr32(c.f.at(F_NAME), 0);
}

void clearing_fill(campaign& c) {
    const uint32_t rect = c.me + me::BlitRectA;
    gm_wr32(rect + rec::RectRecord::Left, 0);
    gm_wr32(rect + rec::RectRecord::Top, 0);
    gm_wr32(rect + rec::RectRecord::Right, FRAME_W);
    gm_wr32(rect + rec::RectRecord::Bottom, FRAME_H);
    gk_method(c.cpu, gm_rd32(c.me + me::BackBuffer), GK_DDSURFACE7_BLTCOLORFILL, {rect, 0, c.f.at(F_FILL)},
              GK_IFACE_DDSURFACE7);
}

// Field n of text by the stage delimiter (a new BSTR).
uint32_t field(campaign& c, uint32_t text, uint32_t n) {
    gm_wr32(c.f.at(F_DELIM), gk_lit_bstr(LIT_STAGE_DELIM));
    gk_call(c.cpu, PROC_FIELD, {c.f.at(F_VAR_A), text, n, c.f.at(F_DELIM), c.f.at(F_MISSING)});
    uint32_t v = var_to_bstr(c.cpu, c.f.at(F_VAR_A));
    var_clear(c.cpu, c.f.at(F_VAR_A));
    return v;
}

// Dir(AppFolder & the extra-stage file, 0) = the empty-string literal.
bool extra_file_absent(campaign& c) {
    var_set_bstr(c.f.at(F_VAR_B), bstr_concat(gm_rd32(gd::AppFolder), gk_lit_bstr(LIT_EXTRA_FILE)));
    uint32_t found = gk_import(c.cpu, "#645", {c.f.at(F_VAR_B), 0});
    var_clear(c.cpu, c.f.at(F_VAR_B));
    bool absent = gk_str_eq(found, gk_lit_bstr(lit::EmptyString));
    bstr_free(found);
    return absent;
}

// The campaign end; true when the extra stage is handed out.
bool campaign_end(campaign& c) {
    guest_cpu* cpu = c.cpu;
    // 1, 2.
    score_loop(c);
    if (gm_rdi32(c.me + me::CurrentStage) > gm_rdi32(gd::HighestStageReached))
        gm_wr32(gd::HighestStageReached, gm_rd32(c.me + me::CurrentStage));
    // 3, 4.
    video_notice(c);
    bool high = gm_rdi32(gd::HighestStageReached) >= CLOSING_HIGH_FROM;
    uint32_t name = gk_lit_bstr_dup(high ? LIT_CLOSING_HIGH : LIT_CLOSING_LOW);
    name = gk_cat_free(name, gm_rd32(gd::LanguageCode));
    name = gk_cat_free(name, gk_lit_bstr(LIT_CLOSING_TAIL));
    play_video(c, name);
    // 5, 6, 7.
    clearing_fill(c);
    gk_form1(cpu, c.me, f1::g_004FCB10, {});
    gk_form1(cpu, c.me, f1::g_005566C0, {});
    // 8. Or evaluates both sides: Dir runs whatever the stage reached.
    bool absent = extra_file_absent(c);
    bool extra = gm_rdi32(gd::HighestStageReached) >= CLOSING_HIGH_FROM ||
                 (absent && gm_rd16(gd::InstallFileMissing) == 0);
    if (!extra) return false;
    gk_str_put(gd::GameDataPath, gk_lit_bstr_dup(LIT_EXTRA_PATH));
    gk_str_put(c.me + me::NextStageSpec, gk_lit_bstr_dup(lit::EmptyString));
    return true;
}

enum line_outcome { NEXT_LINE, STAGE, SCRIPT_END };

// Steps 1 to 5 once per call: the script extracted, its lines read with EOF
// tested first (lines 0 to the last position that runs, 9999), the file
// closed and the folder removed.
void read_script(campaign& c) {
    guest_cpu* cpu = c.cpu;
    gk_frame& f = c.f;
    const uint32_t me = c.me;
    gm_wr32(f.at(F_REQUEST), gk_lit_bstr(LIT_SCRIPT_REQUEST));
    gm_wr16(f.at(F_FALSE), GK_FALSE);
    gk_str_put(f.at(F_FOLDER), gk_form1_str(cpu, me, f1::g_004A7170, {f.at(F_REQUEST), me + me::MediaFolder, f.at(F_FALSE)}));
    uint32_t n = gk_import(cpu, "#648", {f.at(F_MISSING)}) & 0xFFFFu;
    uint32_t path = bstr_concat(gm_rd32(f.at(F_FOLDER)), gk_lit_bstr(LIT_SCRIPT_FILE));
    gk_import(cpu, "__vbaFileOpen", {OPEN_INPUT, RECLEN_NONE, n, path});
    bstr_free(path);
    auto at_end = [&] { return (gk_import(cpu, "#571", {n}) & 0xFFFFu) != 0; };
    script_lines& s = c.script;
    while (!at_end() && s.lines.size() <= (size_t)POSITION_LAST) {
        gk_import(cpu, "__vbaLineInputStr", {f.at(F_LINE), n});
        uint32_t len = 0;
        const uint16_t* u = gk_units(gm_rd32(f.at(F_LINE)), &len);
        s.lines.emplace_back(u, u + len);
    }
    s.ended = at_end();
    s.read = true;
    gk_import(cpu, "__vbaFileClose", {n});
    gk_form1(cpu, me, f1::g_004A8250, {f.at(F_FOLDER)});
}

// One turn of the line loop: line CampaignScriptPosition read and acted upon.
line_outcome run_line(campaign& c) {
    guest_cpu* cpu = c.cpu;
    const uint32_t me = c.me, pos = me + me::CampaignScriptPosition;
    // 1. to 5., the reading loop's outcome from the lines of this call: lines
    // 0 to the position are read (fewer when the file ends first); the last
    // one read is the current line; LoopI counts them, -1 at the end of file.
    if (!c.script.read) read_script(c);
    const script_lines& s = c.script;
    const size_t wanted = (size_t)gm_rdi32(pos) + 1, got = wanted < s.lines.size() ? wanted : s.lines.size();
    if (got > 0) {
        const std::vector<uint16_t>& l = s.lines[got - 1];
        gk_str_put(c.f.at(F_LINE), l.empty() ? 0 : bstr_alloc_len(l.data(), l.size()));
    }
    const bool at_end = got == s.lines.size() && s.ended;
    gm_wr32(me + me::LoopI, at_end ? (uint32_t)-1 : (uint32_t)got);
    // 6.
    gm_wr32(pos, (uint32_t)gk_add32(gm_rdi32(pos), 1));
    // 7.
    if (gm_rdi32(me + me::LoopI) == -1) {
        score_loop(c);
        return SCRIPT_END;
    }
    // 8.
    if (keyword(c, LIT_KEY_SAVE, KEY_SHORT)) {
        gk_form1(cpu, me, f1::g_00541010, {});
        return NEXT_LINE;
    }
    if (keyword(c, LIT_KEY_VIDEO, KEY_SHORT)) {
        video_notice(c);
        uint32_t rest = rest_of_line(c);
        uint32_t name = gk_trim(rest);
        bstr_free(rest);
        play_video(c, name);
        clearing_fill(c);
        return NEXT_LINE;
    }
    if (keyword(c, LIT_KEY_STAGE, KEY_SHORT)) {
        uint32_t rest = rest_of_line(c);
        uint32_t trimmed = gk_trim(rest);
        gk_str_put(gd::GameDataPath, field(c, trimmed, 1));
        bstr_free(trimmed);
        uint32_t second = field(c, rest, 2);
        gk_str_put(me + me::NextStageSpec, gk_trim(second));
        bstr_free(second);
        bstr_free(rest);
        return STAGE;
    }
    if (keyword(c, LIT_KEY_END, KEY_LONG)) return campaign_end(c) ? STAGE : NEXT_LINE;
    return NEXT_LINE;
}
}  // namespace

void g_0054D3F0(guest_cpu* cpu) {
    gk_frame f(cpu, F_BYTES);
    const uint32_t me = f.arg(0), result = f.arg(1);
    campaign c{cpu, f, me};
    const uint32_t pos = me + me::CampaignScriptPosition;
    auto leave = [&](bool stage) {
        if (stage) gk_form1(cpu, me, f1::g_004A6A90, {});
        gm_wr16(f.at(F_RESULT), stage ? GK_TRUE : GK_FALSE);
        bstr_free(gm_rd32(f.at(F_LINE)));
        bstr_free(gm_rd32(f.at(F_FOLDER)));
        gm_wr16(result, gm_rd16(f.at(F_RESULT)));
        f.ret(2, 0);
    };
    var_set_error(f.at(F_MISSING), VAR_MISSING);
    // Entry 1.
    gk_call(cpu, PROC_RUMBLE_STOP, {f.at(F_MISSING)});
    // 2.
    if (gm_rdi32(gd::GameState) == GAME_STATE_MENU) {
        gm_wr32(gd::GameState, 0);
        leave(false);
        return;
    }
    if (gm_rdi32(gd::GameState) == GAME_STATE_LEAVING) {
        leave(false);
        return;
    }
    // 3.
    if (gm_rdi32(pos) == 0) gk_form1(cpu, me, f1::g_004A6D50, {});
    // A negative position (a damaged save slot) would only run empty turns,
    // each extracting the pack, until it climbs back to 0: start at line 0.
    if (gm_rdi32(pos) < 0) {
        SDL_Log("jogo: g_0054D3F0: posição %d do guião da campanha negativa, lida como 0", gm_rdi32(pos));
        gm_wr32(pos, 0);
    }
    // 4. A single stage without the script.
    if (gm_rdi16(me + me::CampaignMode) != 0) {
        gm_wr16(me + me::CampaignMode, 0);
        gm_wr32(pos, POSITION_DONE);
        gk_str_put(me + me::NextStageSpec, gk_lit_bstr_dup(lit::EmptyString));
        leave(true);
        return;
    }
    // The line loop.
    while (gm_rdi32(gd::GameState) != GAME_STATE_LEAVING && gm_rdi32(pos) <= POSITION_LAST) {
        line_outcome o = run_line(c);
        if (o == STAGE) {
            leave(true);
            return;
        }
        if (o == SCRIPT_END) break;
    }
    leave(false);
}
