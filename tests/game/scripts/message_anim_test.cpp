// The message request and the sprite-set animation step.
#include "fire_kit.h"

namespace sct {
namespace {
using MD = rec::MessageDefRecord;

// Holds the two tables the message request reads: the definitions with their limits, and the
// record of how often each message was shown.
class MessageTest : public FireTest {
public:
    // MessageDefs 0 To n - 1: {limit, text section}.
    void defs_(std::vector<std::pair<int32_t, int32_t>> d) {
        uint32_t a = kit_sa_data(gi_declared_dyn("gd", 0, gd::MessageDefs, (uint32_t)d.size()));
        // Despite its name this cell takes the highest index, not the number of entries: six
        // definitions store 5.
        gm_wr32(gd::MessageDefCount, (uint32_t)(d.size() - 1));
        for (size_t k = 0; k < d.size(); k++) {
            gm_wr32(a + 20u * (uint32_t)k + MD::ShowLimit, (uint32_t)d[k].first);
            gm_wr32(a + 20u * (uint32_t)k + MD::TextSection, (uint32_t)d[k].second);
        }
    }
    // Each pair is {times shown, message number}, the count first: {2, 1} says message 1 was shown
    // twice. An entry takes 8 bytes.
    void shown(std::vector<std::pair<int32_t, int32_t>> h) {
        uint32_t a = kit_sa_data(gi_declared_dyn("me", me, me::MessageShownTable, (uint32_t)h.size()));
        gm_wr32(me + me::MessageShownHighest, (uint32_t)(h.size() - 1));
        for (size_t k = 0; k < h.size(); k++) {
            gm_wr32(a + 8u * (uint32_t)k, (uint32_t)h[k].first);
            gm_wr32(a + 8u * (uint32_t)k + 4, (uint32_t)h[k].second);
        }
    }
    // Fills the request's cells with values a successful request must replace (99 and 7), so an
    // untouched cell can be told from one written with 0. The pending flag is cleared first, since
    // it alone tells acceptance from refusal afterwards.
    bool request(int32_t m) {
        gm_wr16(me + me::MessagePending, 0);
        gm_wr32(me + me::MessageIndex, 99);
        gm_wr32(me + me::MessagePartTimer, 7);
        gm_wr32(me + me::MessagePart, 7);
        gi_run(0x4AC700u, {me, L(m)});
        bool ok = gm_rd16(me + me::MessagePending) != 0;
        if (ok) {
            EXPECT_EQ(gm_rdi32(me + me::MessageIndex), m);
            EXPECT_EQ(gm_rdi32(me + me::MessagePartTimer), 0);
            EXPECT_EQ(gm_rdi32(me + me::MessagePart), 0);
        } else {
            EXPECT_EQ(gm_rdi32(me + me::MessageIndex), 99) << "a refused request changes nothing";
            EXPECT_EQ(gm_rdi32(me + me::MessagePart), 7);
        }
        return ok;
    }
};

TEST_F(MessageTest, RequestTable) {
    // 0: no limit; 1: limit 2, shown twice; 2: limit 2, shown once; 3: no text; 4: limit 1, never shown;
    // 5: limit 1 (its text section 4), shown once in the last entry of the table.
    defs_({{0, 0}, {2, 1}, {2, 2}, {0, -1}, {1, 3}, {1, 4}});
    shown({{2, 1}, {1, 2}, {1, 5}});
    struct row { int32_t m; bool ok; };
    // Message 5 is refused only if the search reaches the last showing entry. The numbers -1, 6
    // and 7 lie outside 0 to 5; 6 equals the number of definitions, so it catches a bound that is
    // one too high.
    for (row r : {row{0, true}, row{1, false}, row{2, true}, row{3, false}, row{4, true}, row{5, false},
                  row{-1, false}, row{6, false}, row{7, false}})
        EXPECT_EQ(request(r.m), r.ok) << "message " << r.m;
    // A showing table of one entry (highest index 0) is searched too.
    shown({{2, 1}});
    EXPECT_FALSE(request(1)) << "the only entry has used message 1 up";
    // Message 2 has a limit of 2 but no entry in this table, which counts as never shown.
    EXPECT_TRUE(request(2));
    shown({{0, 0}});
    // The array keeps its storage here; the highest index -1 alone makes the table empty.
    gm_wr32(me + me::MessageShownHighest, (uint32_t)-1);
    EXPECT_TRUE(request(1)) << "an empty showing table";
    // The highest index still says 5, so message 0, accepted above, can now be refused only
    // because the array is gone.
    gm_wr32(gd::MessageDefs, 0);
    EXPECT_FALSE(request(0)) << "an erased table";
}

// Calls the routine directly, because request() would clear the pending flag first. Message 1 has
// text section -1 and is refused, while message 0 must stay pending.
TEST_F(MessageTest, RefusedRequestLeavesAPendingOneUntouched) {
    defs_({{0, 0}, {0, -1}});
    gm_wr16(me + me::MessagePending, 0xFFFF);
    gm_wr32(me + me::MessageIndex, 0);
    gi_run(0x4AC700u, {me, L(1)});
    EXPECT_NE(gm_rd16(me + me::MessagePending), 0);
    EXPECT_EQ(gm_rdi32(me + me::MessageIndex), 0);
}

// ---- animation -----------------------------------------------------------------

class AnimTest : public FireTest {
public:
    // Set 0 from entries {name, frames}.
    void set_(std::vector<std::pair<const char*, int32_t>> en) {
        // The sets are an array of records, and each record holds its own array of entries, so the
        // outer array must exist before the inner one can be declared in it.
        uint32_t ss = kit_sa_data(gi_declared_dyn("gd", 0, gd::SpriteSets, 1));
        uint32_t a = kit_sa_data(gi_declared_dyn("rec.SpriteSetRecord", ss, rec::SpriteSetRecord::Entries, (uint32_t)en.size()));
        gm_wr32(ss + rec::SpriteSetRecord::LastEntry, (uint32_t)(en.size() - 1));
        for (size_t k = 0; k < en.size(); k++) {
            gi_str(a + 16u * (uint32_t)k + rec::SpriteSetEntry::PictureName, en[k].first);
            gm_wr32(a + 16u * (uint32_t)k + rec::SpriteSetEntry::Frames, (uint32_t)en[k].second);
        }
    }
    // Entries shown after each of `calls` steps from (entry, time), in Longs or Singles.
    std::vector<int> run(int entry, int time, int calls, bool singles) {
        // The step takes entry and time as by-reference Variants: the type word at offset 0, the
        // address of the 4-byte cell at offset 8. It writes its results into those cells, which
        // therefore carry the state from one call to the next.
        uint32_t ce = kit_alloc(4), ct = kit_alloc(4), ve = kit_alloc(16), vt = kit_alloc(16);
        uint16_t type = singles ? (VT_R4 | VT_BYREF) : (VT_I4 | VT_BYREF);
        // A negative value goes through int32_t first, since converting a negative double straight
        // to an unsigned type is undefined in C++.
        auto put = [&](uint32_t c, double v) { if (singles) gm_wrf(c, (float)v); else gm_wr32(c, (uint32_t)(int32_t)v); };
        auto get = [&](uint32_t c) { return singles ? (double)gm_rdf(c) : (double)gm_rdi32(c); };
        put(ce, entry);
        put(ct, time);
        gm_wr16(ve, type);
        gm_wr32(ve + 8, ce);
        gm_wr16(vt, type);
        gm_wr32(vt + 8, ct);
        std::vector<int> out;
        uint32_t set = L(0);
        for (int k = 0; k < calls; k++) {
            gi_run(0x4B5520u, {me, set, ve, vt});
            out.push_back((int)get(ce));
        }
        last_time = get(ct);
        return out;
    }
    // The time cell after the last step of run(), which itself returns only the entries.
    double last_time = 0;
};

TEST_F(AnimTest, StepTableInLongsAndSingles) {
    struct row {
        std::vector<std::pair<const char*, int32_t>> set;
        int entry, time, calls;
        std::vector<int> want;
        const char* what;
    };
    // In the first row each entry lasts 2 steps: the time reaches 1 and entry 0 stays, then 2 and
    // entry 1 follows with the time back at 0. Reaching the "*" at 3 leads back to 0 in the same
    // call, so the marker itself is never shown. In the second stretch, the marker at 5 leads back
    // to 3, just behind the marker at 2.
    const std::vector<row> rows = {
        {{{"Aa", 2}, {"Bb", 2}, {"Cc", 2}, {"*", 2}}, 0, 0, 7, {0, 1, 1, 2, 2, 0, 0}, "back to 0 from the marker"},
        {{{"Aa", 1}, {"Bb", 1}, {"*", 1}, {"Cc", 1}, {"Dd", 1}, {"*", 1}}, 0, 0, 4, {1, 0, 1, 0}, "first stretch"},
        {{{"Aa", 1}, {"Bb", 1}, {"*", 1}, {"Cc", 1}, {"Dd", 1}, {"*", 1}}, 3, 0, 4, {4, 3, 4, 3}, "second stretch"},
        {{{"Aa", 1}, {"Bb", 1}}, 0, 0, 3, {1, 0, 1}, "a normal last entry wraps"},
        {{{"Aa", 1}, {"Bb", 1}}, 1, -1, 3, {1, 1, 1}, "Time -1 freezes"},
        {{{"Aa", 0}, {"Bb", -3}, {"Cc", 5}}, 0, 0, 2, {1, 2}, "frame counts 0 and below"},
        {{{"*", 1}, {"Bb", 1}, {"*", 1}}, 1, 0, 2, {0, 1}, "a marker at 0 stays current"},
        {{{"Aa", 1}, {"Bb", 1}}, 7, 0, 2, {0, 1}, "an entry outside the set moves on and wraps"},
        // From -1 the whole cell goes up to 0, both halves of a Long.
        {{{"Aa", 1}, {"Bb", 1}}, -1, 0, 2, {0, 1}, "an entry below the set moves on to 0"},
    };
    // Both cell types must give the same entries.
    for (bool singles : {false, true})
        for (const row& r : rows) {
            set_(r.set);
            EXPECT_EQ(run(r.entry, r.time, r.calls, singles), r.want) << r.what << (singles ? " (Singles)" : "");
        }
}

TEST_F(AnimTest, TimeCountsUpInTheCallersType) {
    // One entry of 5 frames: three steps stay below its count, so the time is not reset and reads
    // 3.
    set_({{"Aa", 5}});
    run(0, 0, 3, true);
    EXPECT_EQ(last_time, 3.0);
    // The freeze holds for -2 as well as for -1, and the time keeps its value.
    run(0, -2, 1, false);
    EXPECT_EQ(last_time, -2.0);
}

}  // namespace
}  // namespace sct
