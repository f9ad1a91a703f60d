// The end of a stage's frame loop: a lost life restarts the stage from its
// restart save with the lives, scores and statistics of the moment of death;
// the last life leads to the game-over screen, whose continue refills the
// lives and restarts once more; everything else leaves the stage.
#include "game/mainloop/mainloop_internal.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "vbrt/variant.h"

namespace {
typedef rec::PlayerRecord PR;
enum : uint32_t {
    LIT_SAVE_POINT_STEP = 0x401820u,  // Double: shrink per frame of the save point after a restart
    L_ARG = 8u,
};
enum : int32_t {
    OUTCOME_LOST_LIFE = 1, OUTCOME_CLEARED = 2, STATE_MENU = 9, STATE_QUIT = 10,
    CONTINUE_LIVES_ONE = 4, CONTINUE_LIVES_TWO = 7, CONTINUE_SCORE_DIVISOR = 3, SESSION_VALUE = 3,
};
const float kSavePointSize = 0.6f;

uint32_t player(uint32_t me, int32_t i) { return gk_fixed_elem(me + me::Players, i); }

// The game-over screen; on continue the lives come back and the scores shrink.
void game_over(guest_cpu* cpu, uint32_t me, uint32_t locals) {
    gm_wr16(me + me::MessagePending, 0);
    gk_form1(cpu, me, f1::g_00510070, {});
    if (gk_form1_i16(cpu, me, f1::g_00521790, {}) != 0) {
        uint32_t p0 = player(me, 0), p1 = player(me, 1);
        if (gm_rdi32(gd::LastPlayerIndex) != 0) {
            gm_wr32(p0 + PR::Lives, CONTINUE_LIVES_TWO);
            gm_wr32(p0 + PR::Score, (uint32_t)(gm_rdi32(p0 + PR::Score) / CONTINUE_SCORE_DIVISOR));
            gm_wr32(p1 + PR::Score, (uint32_t)(gm_rdi32(p1 + PR::Score) / CONTINUE_SCORE_DIVISOR));
        } else {
            gm_wr32(p0 + PR::Lives, CONTINUE_LIVES_ONE);
            gm_wr32(p0 + PR::Score, (uint32_t)(gm_rdi32(p0 + PR::Score) / CONTINUE_SCORE_DIVISOR));
        }
        gk_frame v(cpu, 16);
        var_set_i2(v.at(0), SESSION_VALUE);
        gk_import_cd(cpu, "__vbaVarMove", me + me::SessionVariant, v.at(0));
        if (gm_rd16(gd::SoundEnabled) != 0)
            stage_music_start(cpu, me, locals + STAGE_FIRST_FLAG, lit::MusicRestartLog);
    } else if (gm_rdi32(gd::GameState) != STATE_QUIT) {
        gm_wr32(gd::GameState, STATE_MENU);
    }
}

// Back to the restart save with what the players had at the moment of death.
void restart(guest_cpu* cpu, uint32_t me, uint32_t locals) {
    uint32_t p0 = player(me, 0), p1 = player(me, 1);
    const int32_t lives = gm_rdi32(p0 + PR::Lives), shots = gm_rdi32(p0 + PR::ShotsFired),
                  destroyed = gm_rdi32(p0 + PR::EnemiesDestroyed), score0 = gm_rdi32(p0 + PR::Score),
                  a0 = gm_rdi32(p0 + PR::BestChain), b0 = gm_rdi32(p0 + PR::BestChainBonus),
                  score1 = gm_rdi32(p1 + PR::Score), a1 = gm_rdi32(p1 + PR::BestChain),
                  b1 = gm_rdi32(p1 + PR::BestChainBonus);
    gk_form1(cpu, me, f1::g_004A6370, {});
    gk_form1(cpu, me, f1::g_0051F8E0, {});
    gm_wr16(me + me::StageSavePoint + rec::StageSavePoint::Reached, GK_TRUE);
    gm_wrf(me + me::StageSavePoint + rec::StageSavePoint::Level, kSavePointSize);
    gm_wrf(me + me::StageSavePoint + rec::StageSavePoint::LevelStep, gk_r4(-gk_lit_r8(LIT_SAVE_POINT_STEP)));
    for (int32_t p = 0; p < 2; p++) {
        gm_wr32(locals + L_ARG, (uint32_t)p);
        gk_form1(cpu, me, f1::g_004A6F10, {locals + L_ARG});
    }
    gm_wr32(p0 + PR::Lives, (uint32_t)gk_add32(lives, -1));
    gm_wr32(p0 + PR::ShotsFired, (uint32_t)shots);
    gm_wr32(p0 + PR::EnemiesDestroyed, (uint32_t)destroyed);
    gm_wr32(p0 + PR::Score, (uint32_t)score0);
    gm_wr32(p0 + PR::BestChain, (uint32_t)a0);
    gm_wr32(p0 + PR::BestChainBonus, (uint32_t)b0);
    gm_wr32(p1 + PR::Score, (uint32_t)score1);
    gm_wr32(p1 + PR::BestChain, (uint32_t)a1);
    gm_wr32(p1 + PR::BestChainBonus, (uint32_t)b1);
    gm_wr16(me + me::ForceDevice + rec::ForceDevice::Active, 0);
    if (gm_rdi32(me + me::StageClock) == 0) gm_wr16(me + me::BackgroundReset, GK_TRUE);
    gm_wr32(locals + L_ARG, 0);
    gk_form1(cpu, me, f1::g_0051EA00, {locals + L_ARG});
    int32_t last = gm_rdi32(gd::LastPlayerIndex);
    for (gk_for j(me + me::LoopJ, 0, last); j.test(); j.next()) {
        uint32_t p = player(me, j.i());
        if (p) gk_form1(cpu, me, f1::g_0050A620, {me + me::LoopJ, p + PR::ShipX, p + PR::ShipY});
    }
}
}  // namespace

bool stage_outcome(guest_cpu* cpu, uint32_t me, uint32_t locals) {
    gm_wr16(me + me::FrameLimiterOn, 0);
    gk_form1(cpu, me, f1::g_0050C790, {});
    if (gm_rdi32(gd::GameState) == 0 && gm_rdi32(me + me::StageOutcome) == OUTCOME_LOST_LIFE) {
        gm_wr32(me + me::StageOutcome, 0);
        if (gm_rdi32(player(me, 0) + PR::Lives) == 0) game_over(cpu, me, locals);
        if (gm_rdi32(player(me, 0) + PR::Lives) > 0) {
            restart(cpu, me, locals);
            return true;
        }
    }
    gk_form1(cpu, me, f1::g_0051DC00, {});
    if (gm_rd16(gd::SoundEnabled) != 0) gk_declare(cpu, STAGE_DECL_STOPOGG, {});
    if (gm_rdi32(me + me::StageOutcome) == OUTCOME_CLEARED) gm_wr32(me + me::StageOutcome, 0);
    return false;
}
