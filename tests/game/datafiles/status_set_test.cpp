// The stage's status-display set: every name in its order for the player
// counts, kinds and options, the ship configuration by kind, where each index
// lands in its table, the item-frame fallback, the capture picture's own entry
// and every Force picture in the table as the data map declares it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include "df_fixture.h"
#include "game/common/gk.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"

namespace dft {
namespace {

using R = rec::SpriteDefRecord;
using PW = rec::PlayerWeaponRecord;

// Runs the guest procedure at 0x4F7290 with its helper procedures replaced by doubles, then checks
// what it loaded, in which order, and where it stored the results. The load double hands out
// consecutive indices from 10 and keeps each name in loads, while the other doubles write one text
// line per call into trace. expected() builds the name list for a set of options from the same
// planted literals, so a test can compare whole sequences. name_in() goes the other way, from an
// index found in guest memory back to the name that produced it. run() writes the options into
// guest cells before the call but does not clear loads or trace, so a test that runs more than
// once must do that itself.
const char* const E = ".p";  // 0x4112A4
// The position in this table decides the letter a literal gets, and SetUp plants a text for just
// these addresses plus a few named there. The 42 entries use A to Z and then a to p. A literal
// used in expected() has to be listed here as well.
const uint32_t LITS[] = {
    0x411264, 0x41142C, 0x41144C, 0x411490, 0x4114D0, 0x411500, 0x411530, 0x411558, 0x411574, 0x411590,
    0x4115A8, 0x4115CC, 0x4115E4, 0x4115FC, 0x411614, 0x411288, 0x4112B4, 0x4112CC, 0x4112EC, 0x4112F8,
    0x411328, 0x411330, 0x4113C8, 0x4113EC, 0x411414, 0x41146C, 0x41147C, 0x4114B4, 0x41162C, 0x4112E0,
    0x410218, 0x411340, 0x411358, 0x411374, 0x4111A8, 0x411390, 0x4113A4, 0x4111C8, 0x4111D8, 0x4113B8,
    0x41141C, 0x4114C0,
};
// Chosen texts: one letter each, since some literals lie only eight bytes apart.
std::string L(uint32_t a) {
    // Index 0 gives "A", index 15 (0x411288) gives "P", index 26 (0x41147C) gives "a" and the
    // last, index 41, gives "p".
    for (size_t i = 0; i < sizeof LITS / sizeof LITS[0]; i++)
        if (LITS[i] == a) return std::string(1, (char)(i < 26 ? 'A' + i : 'a' + (i - 26)));
    // No table entry yields this mark, so an address missing from LITS stands out in a failed name
    // comparison.
    return "?";
}
std::string N(int v) { return std::to_string(v); }
// The prefix is the folder text that the extract double hands back, so the two must stay the same.
// It is two characters long, and the tests rely on that when they pick the literal's letter out of
// a name at position 2.
std::string Fn(const std::string& s) { return "F\\" + s; }

// kind is the first player's ship kind and last the index of the last player, 0 or 1. blend and
// alternate are written to 16-bit option cells. frames holds complete names, folder and ending
// included, of the item frames the directory double will report as present.
struct options { int kind, last, blend, alternate; std::set<std::string> frames; };

// The names in load order, from the literals.
std::vector<std::string> expected(const options& o) {
    // The sequence matters as much as the contents: the n-th name receives index 9 + n from the
    // load double, and the tests compare the vectors element by element.
    std::vector<std::string> v;
    v.push_back(Fn(L(0x411264)));
    // The number in the name is one higher than the loop counter: "F\P2.p", "F\P3.p" and "F\P4.p"
    // for i = 1 to 3.
    for (int i = 1; i <= 3; i++) v.push_back(Fn(L(0x411288) + N(i + 1) + E));
    // The second player flies the other of kinds 0 and 1, so a first player of kind 1 gives a
    // second of kind 0. The array has two entries, hence last must not exceed 1.
    int kinds[2] = {o.kind, 1 - o.kind};
    for (int p = 0; p <= o.last; p++) {
        int k = kinds[p];
        // Kind 1 adds 3 x 8 = 24 names with the frame running fastest, ahead of the ship pictures
        // of the same player.
        if (k == 1)
            for (int j = 1; j <= 3; j++)
                for (int fr = 0; fr <= 7; fr++) v.push_back(Fn(L(0x4112CC) + N(j) + L(0x4112E0) + N(fr) + E));
        // Kind 2 adds ten names whose first number is fixed: "F\S1e0.p" to "F\S1e9.p".
        if (k == 2)
            for (int fr = 0; fr <= 9; fr++) v.push_back(Fn(L(0x4112EC) + "1" + L(0x410218) + N(fr) + E));
        // Kind 2 has three pictures for each j, 15 in total, and the other kinds have one, 5 in
        // total. The row is the last number in the name: kind 2, j 4, row 3 ends in "243.p".
        int rows = k == 2 ? 3 : 1;
        for (int j = 1; j <= 5; j++)
            for (int row = 1; row <= rows; row++) v.push_back(Fn(L(0x4112F8) + N(k) + N(j) + N(row) + E));
    }
    // The two digit sets are interleaved, U0, V0, U1, V1 and so on, rather than loaded one set
    // after the other.
    for (int i = 0; i <= 9; i++) {
        v.push_back(Fn(L(0x411328) + N(i) + E));
        v.push_back(Fn(L(0x411330) + N(i) + E));
    }
    // With two players the number is 3 whatever the kinds are; a single player gets the number of
    // the ship kind. The names up to the 0x4113B8 group share this prefix.
    std::string P = Fn(L(0x411340) + N(o.last == 1 ? 3 : o.kind));
    v.push_back(P + L(0x411358));
    v.push_back(P + L(0x411374));
    // The alternation option drops three names in all: this one and the two 0x4111D8 names in the
    // loop below.
    if (!o.alternate) v.push_back(P + L(0x4111A8));
    for (int i = 0; i <= 1; i++) {
        v.push_back(P + L(0x4111C8) + N(i) + E);
        if (!o.alternate) v.push_back(P + L(0x4111D8) + N(i) + E);
    }
    v.push_back(P + L(0x411390));
    v.push_back(P + L(0x4113A4));
    // Both conditions are needed: the three names vanish when blend compatibility is on and also
    // when there is a second player.
    if (o.blend == 0 && o.last == 0)
        for (int i = 0; i <= 2; i++) v.push_back(P + L(0x4113B8) + N(i) + E);
    // The number of players picks the literal here, while the count stays at three.
    for (int i = 0; i <= 2; i++) v.push_back(Fn(L(o.last == 0 ? 0x4113C8 : 0x4113EC) + N(i) + E));
    // The ending comes from a literal of its own instead of E, so the names read "F\Y0o" to
    // "F\Y4o".
    for (int i = 0; i <= 4; i++) v.push_back(Fn(L(0x411414) + N(i) + L(0x41141C)));
    v.push_back(Fn(L(0x41142C)));
    v.push_back(Fn(L(0x41144C)));
    // Each variant yields 13 names: six frames of the first literal, six of the second, then the
    // picture without a frame number. Variant 0 runs Z00 to Z05, a00 to a05, then Z0.
    for (int var = 0; var <= 4; var++) {
        for (int c = 0; c <= 1; c++)
            for (int fr = 0; fr <= 5; fr++) v.push_back(Fn(L(c ? 0x41147C : 0x41146C) + N(var) + N(fr) + E));
        v.push_back(Fn(L(0x41146C) + N(var) + E));
    }
    v.push_back(Fn(L(0x411490)));
    for (int i = 0; i <= 13; i++) v.push_back(Fn(L(0x4112B4) + N(i) + E));
    for (int var = 0; var <= 9; var++)
        for (int fr = 0; fr <= 5; fr++) {
            // A missing frame is still loaded, under the variant's single picture, so the count
            // stays at 60 whatever frames holds. With "F\b30.p" present and "F\b31.p" absent, the
            // second load is "F\b3p".
            std::string t = Fn(L(0x4114B4) + N(var) + N(fr) + E);
            v.push_back(o.frames.count(t) ? t : Fn(L(0x4114B4) + N(var) + L(0x4114C0)));
        }
    // Eleven single pictures in a fixed order. The last, 0x411614, is the capture picture, and
    // just the 32 names below follow it; the first test finds it by that distance from the end.
    for (uint32_t a : {0x4114D0u, 0x411500u, 0x411530u, 0x411558u, 0x411574u, 0x411590u, 0x4115A8u, 0x4115CCu,
                       0x4115E4u, 0x4115FCu, 0x411614u})
        v.push_back(Fn(L(a)));
    for (int i = 0; i <= 31; i++) v.push_back(Fn(L(0x41162C) + N(i + 1) + E));
    return v;
}

// One call of the load double. as_texture and keyed are the 16-bit values behind arguments 2 and
// 7. dim_name is not an argument: it is what the table entry DIM held as its file name at the
// moment of the call.
struct load_call { std::string name; int16_t as_texture, keyed; std::string dim_name; };

// Fixture that plants literals and tables, installs the doubles and offers lookups from guest
// cells back to loaded names.
class StatusSet : public PictureTest {
public:
    // Element i belongs to index 10 + i, the relation name_in() relies on.
    std::vector<load_call> loads;
    std::vector<std::string> trace;  // every call but the loads, with the index concerned
    std::set<std::string> frames;    // item frames present
    uint32_t force_data = 0;
    // DIM lies below 10, the first index the load double hands out, so a loaded picture cannot be
    // mistaken for it. FORCE_WORDS is the 24 words of the table plus six words of canary behind
    // it.
    enum { DIM = 3, FORCE_WORDS = 30 };
    static constexpr uint32_t CANARY = 0xC0FFEE11u;

    void SetUp() override {
        // The base set-up must come first, because me and the sprite table entries are used from
        // here on.
        PictureTest::SetUp();
        for (uint32_t a : LITS) gi_lit_bstr(a, L(a).c_str());
        gi_lit_bstr(0x4112A4, E);
        gi_lit_bstr(0x4111EC, "status|x");
        gi_lit_bstr(lit::MissingField, "~");
        gi_declared_dyn("gd", 0, gd::SpriteDefs, 300);
        gm_wr32(gd::SpriteDefHighest, 299);
        gm_wr32(me + me::QuadScreenDim, DIM);
        gm_wr32(entry(DIM) + R::FileName, kit_bstr("C:\\DIM.BMP"));
        gi_declared_array("me", me, me::ShotQuadsA);
        gi_declared_array("me", me, me::ChainSatelliteQuads);
        gi_declared_array("me", me, me::ForceSprites);
        gi_declared_array("me", me, me::PyrocoreFrameQuads);
        gi_declared_array("me", me, me::DigitQuads);
        gi_declared_array("me", me, me::LivesSprites);
        gi_declared_array("me", me, me::BeamBarSprites);
        gi_declared_array("me", me, me::BeamModeSprites);
        gi_declared_array("me", me, me::HudGlowQuads);
        gi_declared_array("me", me, me::PickupLevelSprites);
        gi_declared_array("me", me, me::SlotFrameSprites);
        gi_declared_array("me", me, me::ProjectileBlinkSprites);
        gi_declared_array("me", me, me::UpgradeItemSprites);
        gi_declared_array("me", me, me::ParticleTypeSprites);
        gi_declared_array("me", me, me::ItemSprites);
        gi_declared_array("me", me, me::ShotQuadsB);
        gi_declared_array("me", me, me::WeatherSprites);
        gi_declared_array("me", me, me::PortraitSprites);
        gi_declared_array("me", me, me::PlayerWeapons);
        // The Force table's 24 words (3 levels x 8 frames) followed by canaries.
        force_data = kit_alloc(4 * FORCE_WORDS);
        // The canary fills the whole block, the table included. A test can therefore see that a
        // ship without Force pictures leaves the table untouched, as well as that nothing is
        // written behind it.
        for (uint32_t i = 0; i < FORCE_WORDS; i++) gm_wr32(force_data + 4 * i, CANARY);
        gm_wr32(me + me::ForceSprites, force_data);

        gi_proc_double(0x4A7170, "extract", 5, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            trace.push_back("extract " + kit_read_bstr(gm_rd32(a[1])) + " " + kit_read_bstr(gm_rd32(a[2])) + " " +
                            std::to_string(gm_rdi16(a[3])));
            // The folder comes back through the last argument. The procedure builds its names on
            // this text, which is why expected() starts each name with it.
            gm_wr32(a[4], kit_bstr("F\\"));
            return 0u;
        });
        gi_proc_double(0x4A8250, "delete", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            trace.push_back("delete " + kit_read_bstr(gm_rd32(a[1])));
            return 0u;
        });
        // The loader hands out 10, 11, 12 ... and remembers the name.
        gi_proc_double(0x4F3700, "load", 9, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // The entry is appended before the index is computed, so the first call sees a size of
            // 1 and returns 9 + 1 = 10.
            loads.push_back({kit_read_bstr(gm_rd32(a[1])), (int16_t)gm_rdi16(a[2]), (int16_t)gm_rdi16(a[7]),
                             kit_read_bstr(gm_rd32(entry(DIM) + R::FileName))});
            for (int k = 3; k <= 6; k++) EXPECT_TRUE(var_is_missing(a[k]));
            gm_wr32(a[8], (uint32_t)(9 + loads.size()));
            return 0u;
        });
        gi_proc_double(0x5065F0, "quad", 9, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            char b[96];
            // The rectangle is recognised by its address, not its contents: "square" is the shared
            // rectangle in me, "own" the one inside the table entry of the same index, and "?"
            // anything else.
            const char* rect = a[2] == me + me::SrcRect ? "square"
                               : a[2] == entry((int32_t)a[1]) + R::SrcRect ? "own" : "?";
            // " !dest" appears when the source and destination pointers differ. The expected lines
            // in the tests lack it, so they also demand that one rectangle serves as both.
            snprintf(b, sizeof b, "quad %d %s%s %g %g %g %g %u", (int)a[1], rect, a[2] == a[3] ? "" : " !dest",
                     gm_rdf(a[4]), gm_rdf(a[5]), gm_rdf(a[6]), gm_rdf(a[7]), a[8]);
            trace.push_back(b);
            return 0u;
        });
        gi_proc_double(0x4F5EA0, "trim", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            trace.push_back("trim " + N(gm_rdi32(a[1])));
            return 0u;
        });
        gi_proc_double(0x5063A0, "texture", 6, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            char b[64];
            snprintf(b, sizeof b, "texture %d %g %g %g %g", gm_rdi32(a[1]), gm_rdf(a[2]), gm_rdf(a[3]), gm_rdf(a[4]),
                     gm_rdf(a[5]));
            trace.push_back(b);
            return 0u;
        });
        gi_proc_double(0x5064E0, "colour", 6, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            float c[4];
            // These four numbers arrive by value, so the argument words hold the float bits
            // themselves. Copying the bits is required; a numeric conversion would give wrong
            // values. The texture double above reads its floats through pointers instead.
            for (int i = 0; i < 4; i++) memcpy(&c[i], &a[2 + i], 4);
            char b[64];
            snprintf(b, sizeof b, "colour %d %g %g %g %g", gm_rdi32(a[1]), c[0], c[1], c[2], c[3]);
            trace.push_back(b);
            return 0u;
        });
        gi_import_double("#645", 2, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            std::string n = gi_var_text(a[0]);
            EXPECT_EQ(a[1], 2u);  // hidden files too
            // The answer is the name itself when the frame is listed and an empty string
            // otherwise, which is what steers the procedure to the variant's single picture.
            return kit_bstr(frames.count(n) ? n.c_str() : "");
        });
    }
    uint32_t pw(int p) const { return gm_rd32(me + me::PlayerWeapons) + PW::SIZE * (uint32_t)p; }
    // Sets the guest cells from the options and makes the call. Only the first player's kind is
    // written, since the procedure derives the second. Four removed bytes mean that the callee
    // took its single argument off the stack.
    void run(const options& o) {
        gm_wr32(pw(0) + PW::ShipKind, (uint32_t)o.kind);
        gm_wr32(gd::LastPlayerIndex, (uint32_t)o.last);
        gm_wr16(gd::BlendCompatMode, (uint16_t)o.blend);
        gm_wr16(me + me::BeamAlternationOption, (uint16_t)o.alternate);
        frames = o.frames;
        int removed = -1;
        EXPECT_EQ(kit_call(0x4F7290, {me}, &removed), 0u);
        EXPECT_EQ(removed, 4);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (const load_call& l : loads) v.push_back(l.name);
        return v;
    }
    // The name whose load gave the index in `cell`.
    std::string name_in(uint32_t cell) const {
        // Index 12 leads to loads[2]. A value that no load returned is shown in angle brackets,
        // for example "<-1>", so a failed comparison tells what the cell held.
        int32_t i = gm_rdi32(cell) - 10;
        return i >= 0 && i < (int32_t)loads.size() ? loads[(size_t)i].name : "<" + N(i + 10) + ">";
    }
    std::string name_at(uint32_t table, int i) const { return name_in(gm_rd32(me + table) + 4u * (uint32_t)i); }
    // Counts trace lines by their beginning. Callers that look for one index add a space after it,
    // because "quad 1" would also match "quad 12".
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& t : trace) n += t.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

TEST_F(StatusSet, OnePlayerOfKindZero) {
    options o{0, 0, 0, 0, {}};
    run(o);
    EXPECT_EQ(names(), expected(o));
    // The first and last trace lines show that extraction precedes the other traced calls and that
    // the folder is deleted after them.
    EXPECT_EQ(trace.front(), "extract status|x C:\\QUORB\\ -1");
    EXPECT_EQ(trace.back(), "delete F\\");
    // Texture flag: 0 for the digits, the panel, the extra weapons, the symbols, the ticker and two plain surfaces.
    std::map<std::string, int> plain;
    for (const load_call& l : loads) {
        if (l.as_texture == 0) plain[l.name.substr(2, 1)]++;
        EXPECT_EQ(l.keyed, l.name == Fn(L(0x411614)) ? 0 : -1) << l.name;
    }
    // The three 0x4113B8 names begin with the same letter as the panel pictures. A count of 9
    // under 0x411340 instead of 12 therefore also shows that those three are loaded as textures.
    EXPECT_EQ(plain, (std::map<std::string, int>{{L(0x411328), 10}, {L(0x411330), 10}, {L(0x411340), 9},
                                                 {L(0x4113C8), 3}, {L(0x411414), 5}, {L(0x411558), 1},
                                                 {L(0x4115FC), 1}, {L(0x41162C), 32}}));
    // The capture picture: the dimming picture's name hidden during its load, restored after.
    EXPECT_EQ(loads[loads.size() - 33].dim_name, "C:\\DIM.BMP~");
    // "~" is the text planted for the missing-field literal. During the capture load the entry's
    // name carries it as a suffix, and here the plain name must be back.
    EXPECT_EQ(kit_read_bstr(gm_rd32(entry(DIM) + R::FileName)), "C:\\DIM.BMP");
    EXPECT_NE(gm_rdi32(me + me::QuadCapture), DIM);
    EXPECT_EQ(name_in(me + me::QuadCapture), Fn(L(0x411614)));
    // The status-display quads: trim, whole texture, white, no quad of their own.
    int32_t q0 = gm_rdi32(gm_rd32(me + me::HudGlowQuads));
    // Four consecutive lines are compared. The second quad's trim directly after the first quad's
    // colour proves that no quad call comes between them.
    auto at = std::find(trace.begin(), trace.end(), "trim " + N(q0));
    ASSERT_NE(at, trace.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 4),
              (std::vector<std::string>{"trim " + N(q0), "texture " + N(q0) + " 0 0 1 1",
                                        "colour " + N(q0) + " 1 1 1 1", "trim " + N(q0 + 1)}));
    // Alphas of the single quads; the ship quads on the 64 x 64 square.
    for (auto& want : std::vector<std::pair<uint32_t, const char*>>{
             {me::QuadObjectMarker, "0.4"}, {me::QuadShipMarker, "0.5"}, {me::QuadDrifter, "0.9"},
             {me::QuadCapture, "0.5"}, {me::QuadShotKind11, "1"}})
        EXPECT_EQ(count("quad " + N(gm_rdi32(me + want.first)) + " own 1 1 1 " + want.second + " 0"), 1) << want.second;
    EXPECT_EQ(count("quad " + N(gm_rdi32(me + me::QuadShotKind12)) + " "), 0);
    EXPECT_EQ(count("quad " + N(gm_rdi32(pw(0) + PW::ShipSprites)) + " square 1 1 1 1 0"), 1);
    // The 234 expected names, less 71 loaded with flag 0 and the three status-display pictures,
    // make 160.
    EXPECT_EQ(count("quad"), 160);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect), 0);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 4), 0);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 8), 64);
    EXPECT_EQ(gm_rdi32(me + me::SrcRect + 12), 64);
    // A BASIC For loop leaves its counter one past the limit, so 32 follows from the last loop
    // over 0 to 31. These are cells in me, not locals, so their final values can be seen by other
    // code.
    EXPECT_EQ(gm_rdi32(me + me::LoopI), 32);
    EXPECT_EQ(gm_rdi32(me + me::LoopJ), 6);
    EXPECT_EQ(gm_rdi32(me + me::LoopK), 2);
    for (int i = 0; i < 3; i++) EXPECT_EQ(gm_rdi32(gk_fixed_elem(me + me::WeatherSprites, i)), -1);
    // Where the indices land.
    EXPECT_EQ(name_at(me::ShotQuadsA, 3), Fn(L(0x411288) + "4" + E));
    EXPECT_EQ(name_at(me::PortraitSprites, 31), Fn(L(0x41162C) + "32" + E));
    // Load order is not table order: element 0 receives the picture loaded after the five
    // variants, and variant 4 lands in element 5.
    EXPECT_EQ(name_at(me::ParticleTypeSprites, 0), Fn(L(0x411490)));
    EXPECT_EQ(name_at(me::ParticleTypeSprites, 5), Fn(L(0x41146C) + "4" + E));
    EXPECT_EQ(name_at(me::PickupLevelSprites, 2), Fn(L(0x4113C8) + "2" + E));
    EXPECT_EQ(name_in(me + me::HudPanelSprite), Fn(L(0x411340) + "0" + L(0x411358)));
    // Neither the Force nor the chain of another kind.
    EXPECT_EQ(gm_rd32(force_data), CANARY);
}

TEST_F(StatusSet, TwoPlayersOfKindOneAndZero) {
    options o{1, 1, 0, 0, {}};
    run(o);
    EXPECT_EQ(names(), expected(o));
    // run() never writes this cell, so the 0 comes from the procedure: 1 - 1 for a first player of
    // kind 1.
    EXPECT_EQ(gm_rdi32(pw(1) + PW::ShipKind), 0);
    EXPECT_EQ(gm_rdi32(pw(0) + PW::GunPointX), 43);
    EXPECT_EQ(gm_rdi32(pw(1) + PW::GunPointX), 45);
    EXPECT_EQ(name_at(me::PickupLevelSprites, 0), Fn(L(0x4113EC) + "0" + E));
    EXPECT_EQ(name_in(me + me::HudPanelSprite), Fn(L(0x411340) + "3" + L(0x411358)));
    // The Force of level j, frame k (frames 0 to 7) at element (j - 1, k), data word (j - 1) + 3 k.
    const uint32_t table = gk_fixed_sa(me + me::ForceSprites);
    for (int j = 1; j <= 3; j++)
        for (int k = 0; k <= 7; k++) {
            // The first subscript runs fastest, as in a Visual Basic array. Level 2, frame 5 is
            // element (1, 5), data word 1 + 3 x 5 = 16, and the highest word used is 2 + 3 x 7 =
            // 23.
            EXPECT_EQ(gk_elem2(table, j - 1, k), force_data + 4u * (uint32_t)((j - 1) + 3 * k));
            EXPECT_EQ(name_in(force_data + 4u * (uint32_t)((j - 1) + 3 * k)),
                      Fn(L(0x4112CC) + N(j) + L(0x4112E0) + N(k) + E));
        }
    for (uint32_t i = 24; i < FORCE_WORDS; i++) EXPECT_EQ(gm_rd32(force_data + 4 * i), CANARY) << i;
    EXPECT_EQ(count("quad " + N(gm_rdi32(force_data)) + " square"), 1);
}

// A ship kind with the values expected in the first player's record afterwards: the sprite rows,
// the gun's x and the two sets of five gun points.
struct kind_case { int kind; int32_t rows, gun_x, a[5], b[5]; };

class StatusSetKinds : public StatusSet, public ::testing::WithParamInterface<kind_case> {};

TEST_P(StatusSetKinds, ShipConfigurationAndPictures) {
    const kind_case& c = GetParam();
    gm_wr32(pw(1) + PW::HitBoxTop, 99);
    // What an earlier stage left in the record: only a known kind replaces it.
    uint32_t w = pw(0);
    // These starting values differ from those of kinds 0 and 1 and are repeated in the table rows
    // for kinds -1 and 3, where the record must come out unchanged.
    gm_wr32(w + PW::SpriteRows, 2);
    gm_wr32(w + PW::GunPointX, 71);
    for (uint32_t i = 0; i < 5; i++) {
        gm_wr32(w + PW::GunPointA + 4 * i, 60 + i);
        gm_wr32(w + PW::GunPointB + 4 * i, 80 + i);
    }
    run({c.kind, 0, 1, 0, {}});
    EXPECT_EQ(gm_rdi32(w + PW::SpriteRows), c.rows);
    EXPECT_EQ(gm_rdi32(w + PW::GunPointX), c.gun_x);
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(gm_rdi32(w + PW::GunPointA + 4 * i), c.a[i]);
        EXPECT_EQ(gm_rdi32(w + PW::GunPointB + 4 * i), c.b[i]);
    }
    EXPECT_EQ(gm_rdi32(w + PW::HitBoxLeft), 0);
    // The hit box is the same in each row, including the kinds that are not configured, so it does
    // not depend on the ship kind.
    EXPECT_EQ(gm_rdi32(w + PW::HitBoxTop), 17);
    EXPECT_EQ(gm_rdi32(w + PW::HitBoxRight), 64);
    EXPECT_EQ(gm_rdi32(w + PW::HitBoxBottom), 54);
    EXPECT_EQ(gm_rdi32(pw(1) + PW::HitBoxTop), 99);  // one player: the second record is left alone
    int ships = 0;
    // Three characters, the folder and the literal's letter, identify a ship picture. The number
    // of loads follows the rows in the record: the unknown kinds keep 2 rows and load 10 pictures.
    // expected() assumes one row for them, so it is not used in this test.
    for (const load_call& l : loads) ships += l.name.compare(0, 3, Fn(L(0x4112F8))) == 0;
    EXPECT_EQ(ships, 5 * c.rows);
    // ShipSprites lies inline in the record with j running fastest: j 2, row 3 is word 1 + 5 x 2 =
    // 11.
    for (int j = 1; j <= 5; j++)
        for (int k = 1; k <= c.rows; k++)
            EXPECT_EQ(name_in(w + PW::ShipSprites + 4u * (uint32_t)((j - 1) + 5 * (k - 1))),
                      Fn(L(0x4112F8) + N(c.kind) + N(j) + N(k) + E));
    if (c.kind == 2) {
        for (int k = 0; k <= 9; k++)
            EXPECT_EQ(name_at(me::ChainSatelliteQuads, k), Fn(L(0x4112EC) + "1" + L(0x410218) + N(k) + E));
    }
}

INSTANTIATE_TEST_SUITE_P(ByKind, StatusSetKinds,
                         ::testing::Values(kind_case{0, 1, 45, {26, 30, 39, 46, 49}, {50, 48, 39, 25, 24}},
                                           kind_case{1, 1, 43, {23, 26, 34, 38, 49}, {41, 40, 34, 29, 23}},
                                           kind_case{2, 3, 44, {27, 30, 38, 41, 43}, {46, 43, 38, 31, 25}},
                                           // Past the three kinds on either side: nothing configured.
                                           kind_case{-1, 2, 71, {60, 61, 62, 63, 64}, {80, 81, 82, 83, 84}},
                                           kind_case{3, 2, 71, {60, 61, 62, 63, 64}, {80, 81, 82, 83, 84}}));

TEST_F(StatusSet, OptionsThatSkipLoads) {
    const options CASES[] = {
        {0, 0, 0, 1, {}},   // beams alternate: no shield back, no beam counts
        {2, 0, 1, 0, {}},   // blend compatibility: no status-display quads
        {1, 1, 0, 1, {}},   // two players: no status-display quads either
    };
    for (const options& o : CASES) {
        SCOPED_TRACE(N(o.kind) + " " + N(o.last) + " " + N(o.blend) + " " + N(o.alternate));
        // The three cases share one fixture. Without clearing, names() would still begin with the
        // previous case's loads.
        loads.clear();
        trace.clear();
        run(o);
        EXPECT_EQ(names(), expected(o));
    }
}

TEST_F(StatusSet, ItemFramesAndUpgradeIndices) {
    options o{0, 0, 0, 0, {Fn(L(0x4114B4) + "30" + E), Fn(L(0x4114B4) + "32" + E)}};
    run(o);
    EXPECT_EQ(names(), expected(o));
    // Variant 3 has frames 0 and 2; its other frames share the single picture (element 10 x frame + variant).
    for (int fr = 0; fr <= 5; fr++)
        EXPECT_EQ(name_at(me::ItemSprites, 10 * fr + 3),
                  fr == 0 || fr == 2 ? Fn(L(0x4114B4) + "3" + N(fr) + E) : Fn(L(0x4114B4) + "3" + L(0x4114C0)));
    // Element 59 is the last of the 6 x 10 table, so this checks its far end.
    EXPECT_EQ(name_at(me::ItemSprites, 10 * 5 + 9), Fn(L(0x4114B4) + "9" + L(0x4114C0)));
    // Upgrade item (c, 5 x frame + variant) at c + 2 (5 x frame + variant).
    for (int c = 0; c <= 1; c++)
        for (int fr : {0, 5})
            for (int v : {0, 4})
                EXPECT_EQ(name_at(me::UpgradeItemSprites, c + 2 * (5 * fr + v)),
                          Fn(L(c ? 0x41147C : 0x41146C) + N(v) + N(fr) + E));
    int32_t u = gm_rdi32(gm_rd32(me + me::UpgradeItemSprites));
    // Here the order is quad, colour, texture, whereas the status-display quads get texture before
    // colour and no quad call.
    auto at = std::find(trace.begin(), trace.end(), "quad " + N(u) + " own 1 1 1 1 0");
    ASSERT_NE(at, trace.end());
    EXPECT_EQ(*(at + 1), "colour " + N(u) + " 1 1 1 1");
    EXPECT_EQ(*(at + 2), "texture " + N(u) + " 0 0 1 1");
}

}  // namespace
}  // namespace dft
