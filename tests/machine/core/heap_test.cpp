// Guest memory ranges, the small heap and the big heap.
#include "kit/kit.h"

// ---- guest memory ---------------------------------------------------------

TEST_F(KitTest, RangeHelperRefusesUncommittedAndWrappingRanges) {
    struct { uint32_t a; uint64_t n; bool ok; } cases[] = {
        {GM_STACK_BASE, GM_STACK_END - GM_STACK_BASE, true},   // the whole stack
        {GM_STACK_END - 4, 4, true},
        {GM_STACK_END - 4, 8, true},                           // the image follows the stack directly
        {GM_IMAGE_BASE + GM_IMAGE_SIZE - 4, 8, false},         // past the image
        {0x00000000u, 4, false},                               // page 0 is never committed
        {0x12345678u, 0, true},                                // an empty range is always valid
        {0xFFFFFFFCu, 8, false},                               // crosses 4 GiB
        {0x00400000u, 1ull << 32, false},                      // longer than the space
    };
    for (auto& c : cases) {
        uint8_t* p = gmem_range(c.a, c.n, "teste");
        EXPECT_EQ(p != nullptr, c.ok) << std::hex << c.a << "+" << c.n;
    }
    EXPECT_GE(kit_log_count("gmem: teste: intervalo inválido"), 1);
}

TEST_F(KitTest, RangeCrossingFourGiBIsRefusedEvenWhenTheLastPageIsCommitted) {
    ASSERT_EQ(gmem_commit(0xFFFFF000u, 0x1000), 0);
    EXPECT_NE(gmem_range(0xFFFFFFFCu, 4, "t"), nullptr);
    EXPECT_EQ(gmem_range(0xFFFFFFFCu, 5, "t"), nullptr);
    EXPECT_EQ(gmem_range(0xFFFFFFFFu, 2, "t"), nullptr);
    uint8_t buf[8] = {};
    EXPECT_EQ(gmem_read(buf, 0xFFFFFFFEu, 4, "t"), -1);
    EXPECT_EQ(gmem_write(0xFFFFFFFEu, buf, 4, "t"), -1);
    EXPECT_EQ(gmem_fill(0xFFFFFFFEu, 0, 4, "t"), -1);
    EXPECT_EQ(gmem_move(0xFFFFFFF0u, 0xFFFFFFFEu, 4, "t"), -1);
    // Committing a range that would pass the end is refused too.
    EXPECT_EQ(gmem_commit(0xFFFFF000u, 0x2000), -1);
}

TEST_F(KitTest, CommitKeepsContentsAndMoveHandlesOverlap) {
    gm_wr32(GM_IMAGE_BASE + 0x100, 0xDEADBEEF);
    ASSERT_EQ(gmem_commit(GM_IMAGE_BASE, GM_IMAGE_SIZE), 0);
    EXPECT_EQ(gm_rd32(GM_IMAGE_BASE + 0x100), 0xDEADBEEFu);
    for (uint32_t i = 0; i < 16; i++) gm_wr8(GM_IMAGE_BASE + i, (uint8_t)i);
    ASSERT_EQ(gmem_move(GM_IMAGE_BASE + 2, GM_IMAGE_BASE, 8, "t"), 0);
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(gm_rd8(GM_IMAGE_BASE + 2 + i), i);
}

// A range of 150 pages from three pages past a word of the commit map, so
// that it starts and ends inside words and spans two whole ones: one page
// left out anywhere (at either end, on either side of a word boundary)
// makes the range uncommitted, and every range that avoids it is committed.
TEST_F(KitTest, CommittedRangeFindsASinglePageLeftOut) {
    const uint32_t page = 4096, pages = 150;
    uint32_t base = 0x68000000u + 3 * page;
    for (int hole : {-1, 0, 1, 60, 61, 62, 124, 125, 148, 149}) {
        SCOPED_TRACE(hole);
        base += 0x400000u;  // a fresh region for every case
        for (uint32_t p = 0; p < pages; p++)
            if ((int)p != hole) {
                ASSERT_EQ(gmem_commit(base + p * page, page), 0);
            }
        EXPECT_EQ(gmem_is_committed(base, (uint64_t)pages * page), hole < 0);
        EXPECT_EQ(gmem_is_committed(base + 5, (uint64_t)pages * page - 10), hole < 0) << "bytes in the first and last pages";
        if (hole < 0) {
            EXPECT_FALSE(gmem_is_committed(base, (uint64_t)pages * page + 1)) << "one byte past the run";
            EXPECT_FALSE(gmem_is_committed(base - 1, 2)) << "one byte before it";
            continue;
        }
        const uint32_t h = base + (uint32_t)hole * page;
        EXPECT_FALSE(gmem_is_committed(h + page - 1, 1));
        if (hole > 0) {
            EXPECT_TRUE(gmem_is_committed(base, h - base));
        }
        if (hole < 149) {
            EXPECT_TRUE(gmem_is_committed(h + page, base + pages * page - (h + page)));
        }
        EXPECT_FALSE(gmem_is_committed(h - 1, 2)) << "the last byte before it and its first";
    }
}

// ---- small heap -------------------------------------------------------------

TEST_F(KitTest, SmallHeapClassSizes) {
    struct { uint64_t n; uint32_t usable; } cases[] = {
        {0, 8}, {1, 8}, {8, 8}, {9, 24}, {24, 24}, {25, 56}, {4088, 4088}, {4089, 8184},
        {(1u << 27) - 8, (1u << 27) - 8},
    };
    for (auto& c : cases) {
        uint32_t a = gheap_alloc(c.n);
        ASSERT_NE(a, 0u) << c.n;
        EXPECT_EQ(gheap_size(a), c.usable) << c.n;
        EXPECT_EQ(gm_rd32(a - 4), GHEAP_TAG);
        EXPECT_EQ(gheap_is_block(a), 1);
        EXPECT_EQ(a & 7u, 0u);
    }
    EXPECT_EQ(gheap_size(0), 0u);
}

TEST_F(KitTest, SmallHeapRefusesRequestsAboveTheLargestClass) {
    // n + 8 must never wrap into a small class, and nothing above 2^27 - 8 is
    // served by a block that is too short.
    uint64_t big[] = {(1u << 27) - 7, 1u << 27, 0xFFFFFFF8u, 0xFFFFFFFFu, ~0ull, ~0ull - 7};
    uint32_t top = g_top;
    for (uint64_t n : big) {
        kit_log_begin();
        EXPECT_EQ(gheap_alloc(n), 0u) << n;
        EXPECT_EQ(kit_log_count("heap do guest esgotado"), 1) << n;
    }
    EXPECT_EQ(g_top, top);
}

TEST_F(KitTest, SmallHeapExhaustionLeavesTopUnchanged) {
    // Fill the heap with the largest class until it refuses.
    int n = 0;
    while (gheap_alloc((1u << 27) - 8)) n++;
    EXPECT_EQ(n, 2);  // 256 MiB of small heap = two 128 MiB blocks
    EXPECT_EQ(g_top, GM_HEAP_END);
    EXPECT_EQ(kit_log_count("heap do guest esgotado"), 1);
    // With the top at the end, smaller classes are refused too.
    EXPECT_EQ(gheap_alloc(8), 0u);
}

TEST_F(KitTest, SmallHeapReusesLastFreedFirstAndZeroFills) {
    uint32_t a = gheap_alloc(20), b = gheap_alloc(20);
    gm_wr32(a, 0x11111111); gm_wr32(a + 16, 0x22222222);
    gm_wr32(b, 0x33333333); gm_wr32(b + 20, 0x44444444);
    gheap_free(a);
    gheap_free(b);
    uint32_t c = gheap_alloc(17), d = gheap_alloc(24);
    EXPECT_EQ(c, b);
    EXPECT_EQ(d, a);
    for (uint32_t off = 0; off < 24; off += 4) {
        EXPECT_EQ(gm_rd32(c + off), 0u);
        EXPECT_EQ(gm_rd32(d + off), 0u);
    }
    // Another class does not take from this list.
    uint32_t e = gheap_alloc(8);
    EXPECT_NE(e, a);
    EXPECT_NE(e, b);
}

TEST_F(KitTest, SmallHeapDoubleAndInvalidFreesChangeNothing) {
    uint32_t a = gheap_alloc(8), b = gheap_alloc(8);
    gheap_free(a);
    uint32_t head = g_free[4];
    gheap_free(a);  // repeat: tag already 0
    EXPECT_EQ(g_free[4], head);
    EXPECT_EQ(kit_log_count("heap: free inválido"), 1);
    char line[64];
    snprintf(line, sizeof line, "heap: free inválido 0x%08x", a);
    EXPECT_EQ(kit_log_count(line), 1);

    uint32_t bad[] = {0x0FFFFFF8u, GM_HEAP_BASE, GM_HEAP_BASE + 4, g_top + 8, 0x20000000u, b + 4, GM_IMAGE_BASE};
    for (uint32_t x : bad) {
        kit_log_begin();
        gheap_free(x);
        EXPECT_EQ(kit_log_count("heap: free inválido"), 1) << std::hex << x;
    }
    EXPECT_EQ(g_free[4], head);
    EXPECT_EQ(gheap_is_block(b), 1);
    EXPECT_EQ(gheap_is_block(a), 0);
    kit_log_begin();
    gheap_free(0);  // nothing, and no line
    EXPECT_EQ(kit_log().size(), 0u);
    // The list is intact: the next two allocations are a then a fresh block.
    EXPECT_EQ(gheap_alloc(8), a);
    EXPECT_NE(gheap_alloc(8), a);
}

TEST_F(KitTest, FreeJustPastTheTopDoesNotReadUncommittedMemory) {
    // A 4 MiB block brings the top exactly to the end of the committed part.
    uint32_t a = gheap_alloc(0x400000 - 8);
    ASSERT_NE(a, 0u);
    ASSERT_EQ(g_top, g_committed);
    for (uint32_t x : {g_top, g_top + 4, g_top + 7}) {
        kit_log_begin();
        gheap_free(x);
        EXPECT_EQ(kit_log_count("heap: free inválido"), 1);
        EXPECT_EQ(gheap_is_block(x), 0);
    }
    EXPECT_EQ(gheap_is_block(a), 1);
}

TEST_F(KitTest, ReallocKeepsContentsGrowsAndFreesTheOld) {
    EXPECT_EQ(gheap_size(gheap_realloc(0, 30)), 56u);
    uint32_t a = gheap_alloc(8);
    gm_wr32(a, 0xCAFEF00D); gm_wr32(a + 4, 0x12345678);
    EXPECT_EQ(gheap_realloc(a, 8), a);  // still fits
    uint32_t b = gheap_realloc(a, 100);
    ASSERT_NE(b, a);
    EXPECT_EQ(gm_rd32(b), 0xCAFEF00Du);
    EXPECT_EQ(gm_rd32(b + 4), 0x12345678u);
    EXPECT_EQ(gm_rd32(b + 8), 0u);
    EXPECT_EQ(gheap_is_block(a), 0);
    // A failed grow keeps the old block alive.
    EXPECT_EQ(gheap_realloc(b, 1ull << 30), 0u);
    EXPECT_EQ(gheap_is_block(b), 1);
    EXPECT_EQ(gm_rd32(b), 0xCAFEF00Du);
}

TEST_F(KitTest, ReallocOfADeadBlockCopiesNothing) {
    // A freed block whose header holds a garbage class: copying its "size"
    // would run far past the heap.
    uint32_t a = gheap_alloc(8);
    gheap_free(a);
    gm_wr32(a - 8, 31);           // class word no longer trustworthy
    gm_wr32(a, 0xAAAAAAAA);
    uint32_t b = gheap_realloc(a, 16);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(gm_rd32(b), 0u);    // nothing copied
    EXPECT_EQ(kit_log_count("heap: free inválido"), 1);
    // Not a heap address at all.
    kit_log_begin();
    uint32_t c = gheap_realloc(GM_IMAGE_BASE + 0x1000, 16);
    EXPECT_NE(c, 0u);
    EXPECT_EQ(gm_rd32(c), 0u);
    EXPECT_EQ(kit_log_count("heap: free inválido"), 1);
}

// ---- big heap ---------------------------------------------------------------

TEST_F(KitTest, BigHeapRoundsToPages) {
    struct { uint64_t n; uint32_t size; } cases[] = {{0, 4096}, {1, 4096}, {4096, 4096}, {4097, 8192}, {0x12345, 0x13000}};
    uint32_t expect = GM_BIG_BASE;
    for (auto& c : cases) {
        uint32_t a = gheap_big_alloc(c.n);
        EXPECT_EQ(a, expect) << c.n;
        expect += c.size;
    }
    EXPECT_EQ(g_big_top, expect);
    EXPECT_EQ(gheap_big_used(), (uint64_t)(expect - GM_BIG_BASE));
}

TEST_F(KitTest, BigHeapRefusesHugeRequestsWithoutWrapping) {
    uint64_t huge[] = {0x50000001ull, 0xFFFFF001ull, 0xFFFFFFFFull, ~0ull};
    for (uint64_t n : huge) {
        kit_log_begin();
        EXPECT_EQ(gheap_big_alloc(n), 0u) << n;
        EXPECT_EQ(kit_log_count("heap grande do guest esgotado"), 1);
    }
    EXPECT_EQ(g_nbig, 0);
    EXPECT_EQ(g_big_top, GM_BIG_BASE);
}

TEST_F(KitTest, BigHeapSplitsOnlyForSurplusOf64KiBOrMore) {
    struct { uint32_t want; int recs; uint32_t used_size; } cases[] = {
        {0x8000, 3, 0x8000},    // 0x18000 left over: split
        {0x12000, 2, 0x20000},  // 0xE000 left over: whole block used
        {0x10000, 3, 0x10000},  // exactly 0x10000 left over: split
        {0x20000, 2, 0x20000},
    };
    for (auto& c : cases) {
        gheap_reset_for_tests();
        uint32_t a = gheap_big_alloc(0x20000);
        uint32_t guard = gheap_big_alloc(4096);  // keeps the free block from the top
        gm_wr32(a + 0x1FFFC, 0x5A5A5A5A);
        gheap_big_free(a);
        uint32_t b = gheap_big_alloc(c.want);
        EXPECT_EQ(b, a);
        ASSERT_EQ(g_nbig, c.recs) << std::hex << c.want;
        EXPECT_EQ(g_big[0].size, c.used_size);
        EXPECT_EQ(g_big[0].used, 1u);
        if (c.recs == 3) {
            EXPECT_EQ(g_big[1].addr, a + c.want);
            EXPECT_EQ(g_big[1].size, 0x20000u - c.want);
            EXPECT_EQ(g_big[1].used, 0u);
        }
        EXPECT_EQ(g_big[c.recs - 1].addr, guard);
        // The whole recorded size is zeroed, surplus included.
        EXPECT_EQ(gm_rd32(a + 0x1FFFC), c.recs == 2 ? 0u : 0x5A5A5A5Au);
    }
}

TEST_F(KitTest, BigHeapMergesThreeNeighbours) {
    // Every order of freeing three neighbours ends in one free record.
    int orders[][3] = {{0, 2, 1}, {1, 0, 2}, {2, 1, 0}, {0, 1, 2}};
    for (auto& o : orders) {
        gheap_reset_for_tests();
        uint32_t b[3];
        for (auto& x : b) x = gheap_big_alloc(0x4000);
        uint32_t tail = gheap_big_alloc(4096);
        for (int i : o) gheap_big_free(b[i]);
        ASSERT_EQ(g_nbig, 2);
        EXPECT_EQ(g_big[0].addr, b[0]);
        EXPECT_EQ(g_big[0].size, 0xC000u);
        EXPECT_EQ(g_big[0].used, 0u);
        EXPECT_EQ(g_big[1].addr, tail);
        EXPECT_EQ(gheap_big_used(), 4096u);
        // First fit reuses the merged space.
        EXPECT_EQ(gheap_big_alloc(0xC000), b[0]);
    }
}

TEST_F(KitTest, BigHeapDoubleAndInvalidFrees) {
    uint32_t a = gheap_big_alloc(4096), b = gheap_big_alloc(4096);
    gheap_big_free(a);
    gheap_big_free(a);
    char line[64];
    snprintf(line, sizeof line, "heap grande: free duplo 0x%08x", a);
    EXPECT_EQ(kit_log_count(line), 1);
    gheap_big_free(b + 16);
    snprintf(line, sizeof line, "heap grande: free inválido 0x%08x", b + 16);
    EXPECT_EQ(kit_log_count(line), 1);
    ASSERT_EQ(g_nbig, 2);
    EXPECT_EQ(g_big[1].used, 1u);
    gheap_big_free(0);
    EXPECT_EQ(kit_log_count("heap grande"), 2);
}

TEST_F(KitTest, BigHeapRecordArrayGrowsPast256) {
    std::vector<uint32_t> v;
    for (int i = 0; i < 600; i++) v.push_back(gheap_big_alloc(4096));
    EXPECT_EQ(g_nbig, 600);
    EXPECT_GE(g_capbig, 600);
    // Free every other block: no merging, records stay in address order.
    for (int i = 0; i < 600; i += 2) gheap_big_free(v[i]);
    EXPECT_EQ(g_nbig, 600);
    for (int i = 1; i < g_nbig; i++) EXPECT_EQ(g_big[i].addr, g_big[i - 1].addr + g_big[i - 1].size);
    EXPECT_EQ(gheap_big_used(), 300u * 4096u);
}
