// Declared Windows functions with their fixed answers, the event pumping of
// the waiting functions, and the zlib pair checked against the real zlib.
#include "kit/vfs_fixture.h"
#include "vbrt/win32.h"
#include "vbrt/datetime.h"
#include "platform/host.h"
#include <SDL2/SDL_timer.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Both pumps add to this count and differ only in their answer: 1 lets a wait go on, 0 reports a
// quit request. It outlives a test, so SetUp sets it back to zero.
int g_pumps;
int count_pump() { g_pumps++; return 1; }
int quit_pump() { g_pumps++; return 0; }
std::vector<uint32_t> g_waits;  // Sleep's waits, recorded instead of slept
void record_wait(uint32_t ms) { g_waits.push_back(ms); }

class Win32 : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        g_pumps = 0;
        g_rt_pump = count_pump;
        g_waits.clear();
        g_win_sleep = record_wait;
    }
    void TearDown() override {
        g_rt_pump = nullptr;
        g_win_sleep = SDL_Delay;
    }
    // `removed` receives the argument bytes the callee took off the guest stack, 4 for each
    // argument, so a function with five arguments must report 20.
    uint32_t call(const char* dll, const char* name, std::initializer_list<uint32_t> args, int* removed = nullptr) {
        return kit_call(vfs_thunk(dll, name), args, removed);
    }
    // The additional byte keeps the request above zero for an empty vector, so the empty-input
    // cases still have a guest address to pass.
    uint32_t put(const std::vector<uint8_t>& bytes, uint32_t extra = 0) {
        uint32_t a = kit_alloc((uint32_t)bytes.size() + extra + 1);
        if (!bytes.empty()) gmem_write(a, bytes.data(), bytes.size(), "test");
        return a;
    }
    std::vector<uint8_t> get(uint32_t a, uint32_t n) {
        std::vector<uint8_t> v(n);
        if (n) gmem_read(v.data(), a, n, "test");
        return v;
    }
    // Reads guest memory in place up to the first NUL, so it is only for buffers already known to
    // hold terminated text.
    std::string text(uint32_t a) { return std::string((const char*)g_mem + a); }
};

TEST_F(Win32, FixedAnswers) {
    struct { const char* dll; const char* name; std::vector<uint32_t> args; uint32_t eax; } cases[] = {
        {"kernel32", "GetVersion", {}, 0x0A280105u},
        {"KERNEL32.DLL", "GetCurrentProcess", {}, 0xFFFFFFFFu},
        {"kernel32", "GetCurrentThread", {}, 0xFFFFFFFEu},
        {"kernel32", "GetPriorityClass", {0xFFFFFFFFu}, 32},
        {"kernel32", "SetPriorityClass", {0xFFFFFFFFu, 0x80}, 1},
        {"kernel32", "GetThreadPriority", {0xFFFFFFFEu}, 0},
        {"kernel32", "SetThreadPriority", {0xFFFFFFFEu, 2}, 1},
        {"msvbvm60", "VarPtr", {0x12345678u}, 0x12345678u},
        {"user32", "GetDesktopWindow", {}, 0x10000},
        {"user32", "GetFocus", {}, 0x10001},
        {"user32", "TranslateMessage", {0x1000}, 0},
        {"user32", "DispatchMessageA", {0x1000}, 0},
        {"user32", "GetDC", {0}, 0x20001},
        {"user32", "ReleaseDC", {0, 0x20001}, 1},
        {"gdi32", "GetDeviceCaps", {0x20001, 8}, 800},
        {"gdi32", "GetDeviceCaps", {0x20001, 10}, 600},
        {"gdi32", "GetDeviceCaps", {0x20001, 12}, 32},
        {"gdi32", "GetDeviceCaps", {0x20001, 14}, 1},
        {"gdi32", "GetDeviceCaps", {0, 88}, 96},
        {"gdi32", "GetDeviceCaps", {0, 90}, 96},
        {"gdi32", "GetDeviceCaps", {0, 24}, 0},
    };
    for (auto& c : cases) {
        // Starts at -1 because 0 is a valid result for the functions without arguments; a call
        // that never stored the count would otherwise pass for them.
        int removed = -1;
        EXPECT_EQ(kit_call_v(vfs_thunk(c.dll, c.name), c.args, &removed), c.eax) << c.name;
        EXPECT_EQ(removed, 4 * (int)c.args.size()) << c.name;
    }
    // The table's row for index 24 also expects 0, which alone looks like a genuine answer; the
    // single log line is what tells an unmapped index apart.
    EXPECT_EQ(kit_log_count("win32: GetDeviceCaps(24) não mapeado -> 0"), 1);
    // The run-time's millisecond clock, cut to 32 bits as the game's Long wraps it.
    rtc_set_clock_for_tests(nullptr, [] { return (uint64_t)0x1234567890ull; });
    // Of 0x1234567890 the top byte 0x12 falls away and 0x34567890 remains.
    EXPECT_EQ(call("kernel32", "GetTickCount", {}), 0x34567890u);
    rtc_set_clock_for_tests(nullptr, nullptr);
}

TEST_F(Win32, GetFocusFollowsThePlatformsFocus) {
    g_host_focused = 0;
    EXPECT_EQ(call("user32", "GetFocus", {}), 0u) << "no window of the game has the focus";
    // Ending with the flag at 1 also matters to FixedAnswers, whose GetFocus row expects 0x10001.
    g_host_focused = 1;
    EXPECT_EQ(call("user32", "GetFocus", {}), 0x10001u);
}

TEST_F(Win32, FolderTexts) {
    uint32_t buf = kit_alloc(260);
    int removed;
    // On success the result counts the characters without the NUL: "C:\TEMP\" gives 8.
    EXPECT_EQ(call("kernel32", "GetTempPathA", {260, buf}, &removed), 8u);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(text(buf), "C:\\TEMP\\");
    // The arguments are the other way round from GetTempPathA: buffer first, then size.
    EXPECT_EQ(call("kernel32", "GetWindowsDirectoryA", {buf, 260}, &removed), 10u);
    EXPECT_EQ(text(buf), "C:\\WINDOWS");
    // The marker bytes expose an overrun: the ten characters of "C:\APPDATA" fill offsets 0 to 9,
    // the NUL takes 10, and offset 11 must still be 'x'.
    memset(g_mem + buf, 'x', 20);
    // Success is 1 here but 0 for SHGetFolderPathA, which also takes the buffer as its last
    // argument.
    EXPECT_EQ(call("shell32", "SHGetSpecialFolderPathA", {0x10001, buf, 0x1A, 0}, &removed), 1u);
    EXPECT_EQ(removed, 16);
    EXPECT_EQ(text(buf), "C:\\APPDATA");
    EXPECT_EQ(gm_rd8(buf + 11), 'x');  // exactly the text and its NUL
    EXPECT_EQ(call("shfolder", "SHGetFolderPathA", {0, 0x1A, 0, 0, buf}, &removed), 0u);
    EXPECT_EQ(removed, 20);
    EXPECT_EQ(text(buf), "C:\\APPDATA");

    // A buffer too small gets nothing and learns the size it needs.
    memset(g_mem + buf, 'y', 20);
    // A size of 8 is one short, since the NUL needs room too. The refusal counts that NUL and
    // answers 9, so a caller sees failure as a result larger than the size it passed.
    EXPECT_EQ(call("kernel32", "GetTempPathA", {8, buf}), 9u);
    EXPECT_EQ(call("kernel32", "GetWindowsDirectoryA", {buf, 4}), 11u);
    EXPECT_EQ(gm_rd8(buf), 'y');
}

TEST_F(Win32, WaitingFunctionsPumpEvents) {
    int removed;
    EXPECT_EQ(call("kernel32", "Sleep", {200}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    // One pump for each call, whatever the length of the wait; a Sleep of 0 pumps as well.
    EXPECT_EQ(g_pumps, 1);
    call("kernel32", "Sleep", {0});
    call("kernel32", "Sleep", {49});
    EXPECT_EQ(g_pumps, 3);
    // A long wait is cut short so that the window keeps answering.
    EXPECT_EQ(g_waits, (std::vector<uint32_t>{50, 0, 49}));
    EXPECT_EQ(call("user32", "PeekMessageA", {0x1000, 0, 0, 0, 1}, &removed), 0u);
    EXPECT_EQ(removed, 20);
    EXPECT_EQ(g_pumps, 4);

    // A quit request met inside the wait ends the game run there.
    g_rt_pump = quit_pump;
    g_running = 1;
    bool ended = false;
    // Code 1 marks a requested quit, as opposed to the code 2 that RtlMoveMemory's bad range
    // produces below.
    try { call("kernel32", "Sleep", {10}); } catch (const guest_exit& e) { ended = e.code == 1; }
    g_running = 0;
    EXPECT_TRUE(ended);
}

TEST_F(Win32, RtlMoveMemoryAllowsOverlap) {
    uint32_t a = put({1, 2, 3, 4, 5, 6, 7, 8});
    int removed;
    // The destination lies above the source, so a plain ascending byte copy would reread its own
    // output and leave 1, 2, 1, 2, 1, 2, 1, 8.
    call("kernel32", "RtlMoveMemory", {a + 2, a, 5}, &removed);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(get(a, 8), (std::vector<uint8_t>{1, 2, 1, 2, 3, 4, 5, 8}));
    // The opposite overlap, where a descending copy would go wrong. Together the two calls rule
    // out any fixed copy direction.
    call("kernel32", "RtlMoveMemory", {a, a + 3, 5});
    EXPECT_EQ(get(a, 8), (std::vector<uint8_t>{2, 3, 4, 5, 8, 4, 5, 8}));
    // A range outside guest memory stops the run; nothing is copied.
    uint32_t t = vfs_thunk("kernel32", "RtlMoveMemory");
    g_running = 1;
    bool stopped = false;
    // 0xFFFFFF00 + 0x200 runs past the 32-bit address space; summed in 32 bits it would wrap to
    // 0x100 and look like a low, valid end.
    try { kit_call(t, {a, 0xFFFFFF00u, 0x200}); } catch (const guest_exit& e) { stopped = e.code == 2; }
    g_running = 0;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(kit_log_count("rtvb: RtlMoveMemory: intervalo inválido"), 1);
    EXPECT_EQ(get(a, 2), (std::vector<uint8_t>{2, 3}));
}

// A fixed seed yields the same bytes on each run, so a failing size can be reproduced.
std::vector<uint8_t> noise(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = (uint8_t)g();
    return v;
}

TEST_F(Win32, CompressWritesStoredBlocksZlibInflates) {
    // The sizes sit on either side of the 65535-byte limit of a stored block: 131070 fills exactly
    // two, and 200001 needs four with a short last one.
    for (size_t n : {0u, 1u, 3u, 65534u, 65535u, 65536u, 131070u, 200001u}) {
        std::vector<uint8_t> in = n == 3 ? std::vector<uint8_t>{'a', 'b', 'c'} : noise(n, (unsigned)n);
        uint64_t bound = z_compress_bound(n);
        uint32_t src = put(in), dst = kit_alloc((uint32_t)bound), len = kit_alloc(4);
        // `len` works both ways: the room in the destination going in, the bytes written coming
        // out.
        gm_wr32(len, (uint32_t)bound);
        int removed;
        ASSERT_EQ(call("zlib", "compress", {dst, len, src, (uint32_t)n}, &removed), 0u) << n;
        EXPECT_EQ(removed, 16);
        // Rounds up, so 65536 bytes take 2 blocks. Empty input is set apart because it still needs
        // one final block.
        uint32_t blocks = n == 0 ? 1 : (uint32_t)((n + 65534) / 65535);
        uint32_t zn = gm_rd32(len);
        // Two header bytes, five for each block header, the data and a four-byte checksum: 65536
        // bytes become 2 + 10 + 65536 + 4 = 65552.
        ASSERT_EQ(zn, 2 + 5 * blocks + n + 4) << n;
        std::vector<uint8_t> z = get(dst, zn);
        EXPECT_EQ(z[0], 0x78);
        EXPECT_EQ(z[1], 0x01);
        // Block headers: only the last is marked final.
        size_t at = 2;
        for (uint32_t b = 0; b < blocks; b++) {
            uint32_t blen = z[at + 1] | (z[at + 2] << 8);
            EXPECT_EQ(z[at], b + 1 == blocks ? 1 : 0) << n << " block " << b;
            EXPECT_EQ((blen ^ 0xFFFFu), (uint32_t)(z[at + 3] | (z[at + 4] << 8)));
            at += 5 + blen;
        }
        EXPECT_EQ(at + 4, zn);

        // The spare byte lets output that is too long show up as a wrong size, and gives zlib a
        // real buffer when n is 0.
        std::vector<uint8_t> back(n + 1);
        uLongf outn = (uLongf)back.size();
        ASSERT_EQ(uncompress(back.data(), &outn, z.data(), zn), Z_OK) << n;
        back.resize(outn);
        EXPECT_EQ(back, in) << n;
        if (n == 0) {
            EXPECT_EQ(z, (std::vector<uint8_t>{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01}));
        }
        if (n == 3) {
            // Adler-32 of "abc", high byte first: the low sum is 1 + 97 + 98 + 99 = 295 = 0x127,
            // the high sum 98 + 196 + 295 = 589 = 0x24D.
            EXPECT_EQ(std::vector<uint8_t>(z.end() - 4, z.end()), (std::vector<uint8_t>{0x02, 0x4D, 0x01, 0x27}));
        }
    }
}

TEST_F(Win32, CompressRefusesASmallDestination) {
    std::vector<uint8_t> in = noise(70000, 7);
    uint32_t src = put(in), dst = kit_alloc(80000), len = kit_alloc(4);
    uint32_t bound = (uint32_t)z_compress_bound(in.size());
    // The buffer itself has 80000 bytes, so the refusal can come only from the stated room, one
    // byte below the bound.
    gm_wr32(len, bound - 1);
    gmem_fill(dst, 0xAB, 16, "test");
    EXPECT_EQ(call("zlib", "compress", {dst, len, src, (uint32_t)in.size()}), (uint32_t)-5);
    EXPECT_EQ(gm_rd32(len), bound - 1);
    EXPECT_EQ(gm_rd8(dst), 0xAB);
    gm_wr32(len, bound);
    EXPECT_EQ(call("zlib", "compress", {dst, len, src, (uint32_t)in.size()}), 0u);
}

TEST_F(Win32, UncompressInflatesZlibOutput) {
    std::string s;
    // Repetitive text makes zlib emit compressed blocks with back references, which the stored
    // blocks of our own compress never exercise.
    for (int i = 0; i < 2000; i++) s += "sprite " + std::to_string(i % 37) + ";";
    std::vector<uint8_t> in(s.begin(), s.end());
    for (int level : {1, 9}) {
        std::vector<uint8_t> z(compressBound(in.size()));
        uLongf zn = (uLongf)z.size();
        ASSERT_EQ(compress2(z.data(), &zn, in.data(), in.size(), level), Z_OK);
        z.resize(zn);
        uint32_t src = put(z), len = kit_alloc(4);
        uint32_t dst = kit_alloc((uint32_t)in.size());
        gm_wr32(len, (uint32_t)in.size());
        int removed;
        EXPECT_EQ(call("zlib", "uncompress", {dst, len, src, (uint32_t)z.size()}, &removed), 0u);
        EXPECT_EQ(removed, 16);
        EXPECT_EQ(gm_rd32(len), in.size());
        EXPECT_EQ(get(dst, (uint32_t)in.size()), in);

        // One byte too little room, a broken header or a cut stream: -3, length kept.
        gm_wr32(len, (uint32_t)in.size() - 1);
        // Real zlib reports lack of room as -5; here it shares -3 with damaged data.
        EXPECT_EQ(call("zlib", "uncompress", {dst, len, src, (uint32_t)z.size()}), (uint32_t)-3);
        EXPECT_EQ(gm_rd32(len), in.size() - 1);
        gm_wr32(len, (uint32_t)in.size());
        EXPECT_EQ(call("zlib", "uncompress", {dst, len, src, (uint32_t)z.size() / 2}), (uint32_t)-3);
        EXPECT_EQ(gm_rd32(len), in.size());
        // The two header bytes must form a multiple of 31; raising the first by one adds 256,
        // which leaves a remainder of 8. This comes last because it spoils the source.
        gm_wr8(src, 0x79);
        EXPECT_EQ(call("zlib", "uncompress", {dst, len, src, (uint32_t)z.size()}), (uint32_t)-3);
    }
    // Our own stored blocks come back too.
    std::vector<uint8_t> raw = noise(70000, 3);
    uint32_t src = put(raw), z = kit_alloc(70100), len = kit_alloc(4), out = kit_alloc(70000);
    gm_wr32(len, 70100);
    ASSERT_EQ(call("zlib", "compress", {z, len, src, 70000}), 0u);
    // The compressed size has to be read before the same cell is reloaded with the output room.
    uint32_t zn = gm_rd32(len);
    gm_wr32(len, 70000);
    EXPECT_EQ(call("zlib", "uncompress", {out, len, z, zn}), 0u);
    EXPECT_EQ(get(out, 70000), raw);
    // Block edges, and the empty stream into a destination of no room at all.
    for (uint32_t n : {0u, 1u, 65535u, 65536u}) {
        gm_wr32(len, 70100);
        ASSERT_EQ(call("zlib", "compress", {z, len, src, n}), 0u) << n;
        zn = gm_rd32(len);
        gm_wr32(len, n);
        EXPECT_EQ(call("zlib", "uncompress", {out, len, z, zn}), 0u) << n;
        EXPECT_EQ(gm_rd32(len), n);
        EXPECT_EQ(get(out, n), std::vector<uint8_t>(raw.begin(), raw.begin() + n)) << n;
    }
}

TEST_F(Win32, Adler32MatchesZlib) {
    std::vector<uint8_t> v = noise(100000, 11);
    // 5552 is the longest run zlib sums before it must reduce modulo 65521, so 5553 is the first
    // size to need a second run.
    for (size_t n : {0u, 1u, 5552u, 5553u, 100000u})
        EXPECT_EQ(z_adler32(v.data(), n), (uint32_t)adler32(1, v.data(), (uInt)n)) << n;
}

}  // namespace
