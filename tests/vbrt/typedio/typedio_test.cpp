// Get and Put: exact bytes on disk for records, arrays, Strings and Variants.
#include "kit/array_desc.h"
#include "vbrt/bstr.h"
#include "vbrt/safearray.h"
#include "vbrt/typedio.h"
#include "vbrt/variant.h"
#include "vbrt/vbfile.h"

namespace {

using bytes = std::vector<uint8_t>;

// Runs Put and Get through their thunks against real files and compares the bytes on disk with
// ones built by hand. Records live in guest memory and are described by an owner built with
// kit_owner; a Put walks both to write the file, and a Get walks the same owner to free old items
// and store new ones. Tests usually write under one file number, close it, and read back under
// another, so the data has to pass through the disk.
struct TypedIoTest : KitTest {
    std::string temp;
    void SetUp() override {
        KitTest::SetUp();
        // Open files, arrays and typed I/O keep state outside the fixture, so all three are reset
        // before each test.
        vbfile_reset_for_tests();
        sa_reset_for_tests();
        tio_reset_for_tests();
        // The host directory behind the guest's C:\TEMP. open() uses the guest path, while file()
        // and write_file() go straight to the host, so the bytes are checked without the code
        // under test.
        temp = kit_vfs_temp();
    }
    // Several tests end with a file still open; resetting here closes that state off from the next
    // test.
    void TearDown() override { vbfile_reset_for_tests(); }
    void open(uint32_t n, const char* name, uint32_t mode = 0x20) {
        std::string p = std::string("C:\\TEMP\\") + name;
        kit_call(kit_thunk("__vbaFileOpen"), {mode, 0xFFFFFFFFu, n, kit_bstr(p.c_str())});
        // A failed ASSERT returns only from this helper, not from the test that called it; the log
        // is printed to show why the open failed.
        ASSERT_NE(vbfile_find(n), nullptr) << kit_log_text();
    }
    void close(uint32_t n) { kit_call(kit_thunk("__vbaFileClose"), {n}); }
    // The first two arguments are owner and record for the Owner3 entries, and length and address
    // for Put3 and Get3. All of them remove their three arguments, on failed calls too.
    uint32_t call(const char* fn, uint32_t a, uint32_t b, uint32_t n) {
        int removed = -1;
        uint32_t r = kit_call(kit_thunk(fn), {a, b, n}, &removed);
        EXPECT_EQ(removed, 12) << fn;
        return r;
    }
    bytes file(const char* name) { return kit_file_bytes(temp + "/" + name); }
    void write_file(const char* name, const bytes& b) {
        FILE* f = fopen((temp + "/" + name).c_str(), "wb");
        // An empty vector may have a null data pointer, so fwrite is skipped; the file is still
        // created with no bytes.
        if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
        fclose(f);
    }
};

void append(bytes& b, std::initializer_list<uint8_t> x) { b.insert(b.end(), x.begin(), x.end()); }
// Lowest byte first, as the guest stores a Long.
void append32(bytes& b, uint32_t v) { for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i))); }
// Strings in a record are stored as a 16-bit byte count and then the bytes, with no terminator.
void append_str(bytes& b, const char* s) {
    size_t n = strlen(s);
    b.push_back((uint8_t)n);
    b.push_back((uint8_t)(n >> 8));
    b.insert(b.end(), s, s + n);
}

// The record of the tests, 24 bytes in memory:
//   +0 Long id; +4 String name; +8 dynamic Long array;
//   +12 nested {Integer a; 2 unused bytes; String s}; +20 Integer tail; 2 unused bytes.
kit_owner nested_owner() { return kit_owner(8).str(4); }
uint32_t record_owner() {
    // The first argument of each item is the number of plain bytes before it. str(4) steps over
    // the id to +4, the array follows at +8 and the nested record at +12. The 4 bytes left up to
    // the size of 24 are the tail and are copied as they are.
    return kit_owner(24).str(4).dyn_array(0, 4, 4).nested(0, nested_owner()).build();
}

void fill_record(uint32_t rec, uint32_t id, const char* name, std::vector<uint32_t> longs, uint16_t a, const char* s,
                 uint16_t tail) {
    gm_wr32(rec + 0, id);
    gm_wr32(rec + 4, kit_bstr(name));
    // One dimension with lower bound 0; each bound is given as {count, lower bound}.
    uint32_t sa = kit_sa_new(0x80, 4, {{(uint32_t)longs.size(), 0}});
    for (size_t i = 0; i < longs.size(); i++) gm_wr32(kit_sa_data(sa) + 4 * (uint32_t)i, longs[i]);
    gm_wr32(rec + 8, sa);
    gm_wr16(rec + 12, a);
    // The unused bytes get a visible pattern because a Put copies them to the file too; left
    // unset, they could not be compared exactly.
    gm_wr16(rec + 14, 0xEEEE);
    gm_wr32(rec + 16, kit_bstr(s));
    gm_wr16(rec + 20, tail);
    gm_wr16(rec + 22, 0xDDDD);
}

// The 24 bytes in memory become 43 on disk: 4 for the id, 4 for "ab", 10 for the array header, 12
// for its elements, 4 raw nested bytes, 5 for "xyz" and 4 for the tail. No address is written;
// each is replaced by what it points to.
bytes expected_record() {
    bytes b;
    append32(b, 7);
    append_str(b, "ab");
    append(b, {1, 0});                 // one dimension
    append32(b, 3); append32(b, 0);    // 3 elements from 0
    append32(b, 10); append32(b, 20); append32(b, 30);
    append(b, {5, 0, 0xEE, 0xEE});     // nested raw bytes
    append_str(b, "xyz");
    append(b, {9, 0, 0xDD, 0xDD});     // the record's tail, as in memory
    return b;
}

TEST_F(TypedIoTest, RecordWrittenByteExactAndReadBackOverOldContents) {
    uint32_t owner = record_owner();
    uint32_t rec = kit_alloc(24);
    fill_record(rec, 7, "ab", {10, 20, 30}, 5, "xyz", 9);
    open(1, "rec.dat");
    EXPECT_EQ(call("__vbaPutOwner3", owner, rec, 1), 0u);
    close(1);
    EXPECT_EQ(file("rec.dat"), expected_record());

    // Read it into a record that holds other strings and an array.
    uint32_t back = kit_alloc(24);
    // The old items are much larger than the new ones. If a new block landed on the address of a
    // freed one, gheap_is_block would be true for the old address and the checks for release would
    // fail.
    fill_record(back, 1, "an old name, long enough for its own block", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, "old nested string of some length", 0);
    // The old addresses are saved now, because the Get overwrites the fields that hold them.
    uint32_t old_name = gm_rd32(back + 4), old_arr = gm_rd32(back + 8), old_data = kit_sa_data(old_arr);
    uint32_t old_nested = gm_rd32(back + 16);
    open(2, "rec.dat");
    call("__vbaGetOwner3", owner, back, 2);
    close(2);
    EXPECT_FALSE(gheap_is_block(old_name - 4));
    EXPECT_FALSE(gheap_is_block(old_nested - 4));
    EXPECT_FALSE(gheap_is_block(old_data));

    EXPECT_EQ(gm_rd32(back), 7u);
    EXPECT_EQ(kit_read_bstr(gm_rd32(back + 4)), "ab");
    EXPECT_NE(gm_rd32(back + 4), gm_rd32(rec + 4));
    uint32_t sa = gm_rd32(back + 8);
    ASSERT_TRUE(gheap_is_block(sa));
    EXPECT_NE(sa, gm_rd32(rec + 8));
    EXPECT_EQ(gm_rd16(sa + SA_CDIMS), 1);
    EXPECT_EQ(gm_rd32(sa + SA_CBELEMENTS), 4u);
    EXPECT_EQ(sa_count(sa), 3u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(gm_rd32(kit_sa_data(sa) + 4 * i), 10u * (i + 1));
    EXPECT_EQ(gm_rd16(back + 12), 5);
    EXPECT_EQ(kit_read_bstr(gm_rd32(back + 16)), "xyz");
    EXPECT_EQ(gm_rd16(back + 20), 9);

    // The copies are independent of the record written.
    sa_destroy(rec + 8);
    EXPECT_EQ(gm_rd32(kit_sa_data(sa) + 8), 30u);
}

TEST_F(TypedIoTest, ReadingAtTheEndOfTheFileGivesZerosAndEmptyItems) {
    uint32_t owner = record_owner();
    uint32_t rec = kit_alloc(24);
    fill_record(rec, 1, "old", {1}, 3, "old", 4);
    write_file("empty.dat", {});
    open(1, "empty.dat");
    call("__vbaGetOwner3", owner, rec, 1);
    // Nothing of the old record survives: plain bytes become 0, and the String and array fields
    // become null instead of keeping "old". Offset 12 also covers the unused bytes.
    for (uint32_t off : {0u, 4u, 8u, 12u, 16u, 20u}) EXPECT_EQ(gm_rd32(rec + off), 0u) << off;
}

TEST_F(TypedIoTest, StringsAreCountedBytesWithQuestionMarksAndAClippedLength) {
    uint32_t owner = kit_owner(8).str(0).str(0).build();
    uint32_t rec = kit_alloc(8);
    std::vector<uint16_t> euro = {'a', 0x20AC, 0xE9};
    gm_wr32(rec, bstr_alloc_len(euro.data(), euro.size()));
    std::vector<uint16_t> big(70000, 'z');
    // 70000 characters do not fit the 16-bit count. The length is clipped to 65535, not wrapped to
    // 70000 - 65536 = 4464, and only that many bytes follow.
    gm_wr32(rec + 4, bstr_alloc_len(big.data(), big.size()));
    open(1, "s.dat");
    call("__vbaPutOwner3", owner, rec, 1);
    close(1);
    bytes want = {3, 0, 'a', '?', 0xE9, 0xFF, 0xFF};
    want.insert(want.end(), 65535, 'z');
    EXPECT_EQ(file("s.dat"), want);

    uint32_t back = kit_alloc(8);
    open(2, "s.dat");
    call("__vbaGetOwner3", owner, back, 2);
    // The euro sign was lost as '?' when written; é survives as byte 0xE9 and reads as C3 A9 in
    // UTF-8.
    EXPECT_EQ(kit_read_bstr(gm_rd32(back)), "a?\xC3\xA9");
    EXPECT_EQ(bstr_len(gm_rd32(back + 4)), 65535u);
}

// Counts read from a file are multiplied in 64 bits: 0x10000 x 0x10000 is
// 2^32 elements (0 in 32-bit arithmetic) and is refused, not built over a
// one-byte block. Nine dimensions are refused without consuming the bounds.
TEST_F(TypedIoTest, ArrayHeadersFromTheFileAreChecked) {
    // The four plain bytes behind the array show where reading went on after the header was
    // refused.
    uint32_t owner = kit_owner(8).dyn_array(0, 4, 1).bytes(0, 4).build();
    // `after` is the dword right behind the part that was consumed: both bounds in the first case,
    // one bound in the second, and only the 2-byte dimension count in the third. The total of 2^32
    // elements in the first case is reported as 4294967295, the largest 32-bit value.
    struct { bytes file; const char* log; uint32_t after; } cases[] = {
        {[] { bytes b; append(b, {2, 0}); append32(b, 0x10000); append32(b, 0); append32(b, 0x10000); append32(b, 0);
              append32(b, 0x11223344); return b; }(),
         "vb: Get: array grande demais (4294967295 elementos)", 0x11223344},
        {[] { bytes b; append(b, {1, 0}); append32(b, 0x4000001); append32(b, 0); append32(b, 0x55667788); return b; }(),
         "vb: Get: array grande demais (67108865 elementos)", 0x55667788},
        {[] { bytes b; append(b, {9, 0}); append32(b, 0xCAFEF00D); return b; }(),
         "vb: Get: array com 9 dimensões no arquivo", 0xCAFEF00D},
    };
    for (auto& c : cases) {
        // The log is started afresh so that the single line counted belongs to this case.
        kit_log_begin();
        write_file("h.dat", c.file);
        uint32_t rec = kit_alloc(8);
        open(1, "h.dat");
        call("__vbaGetOwner3", owner, rec, 1);
        close(1);
        EXPECT_EQ(kit_log_count(c.log), 1) << kit_log_text();
        uint32_t sa = gm_rd32(rec);
        // A refused array may leave the field null or holding an array without elements; both are
        // accepted, as long as the count and the first bound are 0.
        if (sa) {
            EXPECT_EQ(sa_count(sa), 0u);
            EXPECT_EQ(gm_rd32(sa + SA_BOUNDS), 0u);
        }
        EXPECT_EQ(gm_rd32(rec + 4), c.after);
    }
}

// A dynamic array of records with Strings: Get releases the Strings of the
// records it replaces, found through the same owner_desc.
TEST_F(TypedIoTest, ArrayOfRecordsReplacedByGetReleasesTheOldStrings) {
    // The element is an 8-byte record, four plain bytes and a String. The flag 0x20 makes the
    // nested entry a dynamic array of such records, so the field itself is only the 4-byte array
    // address.
    uint32_t owner = kit_owner(4).nested(0, kit_owner(8).bytes(0, 4).str(0), 1, 0x20).build();
    auto make = [](std::vector<const char*> names) {
        // The lower bound is 1, not 0, so that the test can tell whether it is carried through the
        // file.
        uint32_t sa = kit_sa_new(0, 8, {{(uint32_t)names.size(), 1}});
        for (size_t i = 0; i < names.size(); i++) {
            gm_wr32(kit_sa_data(sa) + 8 * (uint32_t)i, 100 + (uint32_t)i);
            gm_wr32(kit_sa_data(sa) + 8 * (uint32_t)i + 4, kit_bstr(names[i]));
        }
        return kit_var(sa);
    };
    uint32_t var = make({"p", "q"});
    open(1, "ra.dat");
    call("__vbaPutOwner3", owner, var, 1);
    close(1);
    bytes want = {1, 0};
    append32(want, 2); append32(want, 1);
    append32(want, 100); append_str(want, "p");
    append32(want, 101); append_str(want, "q");
    EXPECT_EQ(file("ra.dat"), want);

    uint32_t back = make({"an old string long enough for its own block size", "another old string long enough for a block"});
    // Elements are 8 bytes apart with the String at +4, so the two Strings are at 4 and 12.
    uint32_t old0 = gm_rd32(kit_sa_data(gm_rd32(back)) + 4), old1 = gm_rd32(kit_sa_data(gm_rd32(back)) + 12);
    open(2, "ra.dat");
    call("__vbaGetOwner3", owner, back, 2);
    EXPECT_FALSE(gheap_is_block(old0 - 4));
    EXPECT_FALSE(gheap_is_block(old1 - 4));
    uint32_t sa = gm_rd32(back);
    // A bound is stored as count and then lower bound, so +4 is the lower bound read from the
    // file.
    EXPECT_EQ(gm_rdi32(sa + SA_BOUNDS + 4), 1);
    EXPECT_EQ(kit_read_bstr(gm_rd32(kit_sa_data(sa) + 12)), "q");
}

// In a Binary-mode file an entry flagged 0x60 moves the elements of the array
// the field already holds, without a header (the game's Byte buffers).
TEST_F(TypedIoTest, ByteBufferWithoutHeaderInBinaryMode) {
    uint32_t owner = kit_owner(4).dyn_array(0, 4, 1, 0x40).build();
    uint32_t var = kit_var(kit_sa_new(0x80, 1, {{5, 0}}));
    for (int i = 0; i < 5; i++) gm_wr8(kit_sa_data(gm_rd32(var)) + i, (uint8_t)(0xA0 + i));
    open(1, "buf.dat");
    call("__vbaPutOwner3", owner, var, 1);
    close(1);
    EXPECT_EQ(file("buf.dat"), (bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4}));

    // With no header the size comes from the array already in memory: a 3-byte array takes the
    // first 3 of the file's 5 bytes. A field without an array would give no count to read.
    uint32_t var2 = kit_var(kit_sa_new(0x80, 1, {{3, 0}}));
    open(2, "buf.dat");
    call("__vbaGetOwner3", owner, var2, 2);
    for (int i = 0; i < 3; i++) EXPECT_EQ(gm_rd8(kit_sa_data(gm_rd32(var2)) + i), 0xA0 + i);
}

// The check walk takes exactly the bytes a Get of the record takes (Strings,
// array headers and elements, nested records, a live fixed array) and writes
// nothing; a file that ends first, or an array header a Get refuses, fails it.
TEST_F(TypedIoTest, ACheckWalkTakesWhatAGetTakesAndWritesNothing) {
    // `want` is 0 when the walk succeeds and -1 when the file ends early or a header is refused.
    // `size` is the number of record bytes compared before and after.
    struct walk { const char* what; uint32_t owner; bytes file; uint32_t rec, size; int want; };
    uint32_t owner = record_owner();
    bytes whole = expected_record();
    uint32_t rec = kit_alloc(24);
    fill_record(rec, 1, "kept", {4, 5}, 2, "kept too", 3);
    // Its record field is null in the walk below, so the number of elements and their String
    // lengths can only come from the file.
    uint32_t records = kit_owner(4).nested(0, kit_owner(8).bytes(0, 4).str(0), 1, 0x20).build();
    bytes ra = {1, 0};
    append32(ra, 2); append32(ra, 1);
    append32(ra, 100); append_str(ra, "p");
    append32(ra, 101); append_str(ra, "q");
    uint32_t fixed_owner = kit_owner(12).bytes(0, 4).item(0, 0x40 | 3 | 0x10, 2, 4).bytes(0, 4).build();
    uint32_t fixed = kit_sa_fixed(4, {{2, 0}});
    uint32_t frec = kit_alloc(12);
    gm_wr32(frec + 4, fixed);
    // 12 bytes are 4 plain ones and two Longs of the fixed array. The record's last 4 bytes take
    // none, because the fixed array ends the record.
    bytes fx(12, 0x5A);
    bytes big;
    append(big, {1, 0}); append32(big, 0x4000001); append32(big, 0);
    const walk walks[] = {
        {"a record with Strings, an array and a nested record", owner, whole, rec, 24, 0},
        {"the same, one byte short", owner, bytes(whole.begin(), whole.end() - 1), rec, 24, -1},
        {"an array of records read from the file", records, ra, kit_var(0), 4, 0},
        {"a record with a fixed array", fixed_owner, fx, frec, 12, 0},
        {"an array header a Get refuses", kit_owner(8).dyn_array(0, 4, 1).bytes(0, 4).build(), big, kit_alloc(8), 8, -1},
    };
    for (const walk& w : walks) {
        SCOPED_TRACE(w.what);
        write_file("w.dat", w.file);
        std::vector<uint8_t> before(w.size), after(w.size);
        gmem_read(before.data(), w.rec, w.size, "test");
        open(1, "w.dat");
        EXPECT_EQ(tio_check_record(vbfile_find(1), w.owner, w.rec), w.want);
        // The position is compared only on success, where the walk must have taken the whole file.
        if (w.want == 0) {
            EXPECT_EQ(vbfile_tell(vbfile_find(1)), (int64_t)w.file.size());
        }
        close(1);
        gmem_read(after.data(), w.rec, w.size, "test");
        // These bytes hold the addresses of Strings and arrays, not their contents, so the checks
        // after the loop look behind the addresses as well.
        EXPECT_EQ(after, before);
    }
    EXPECT_EQ(kit_read_bstr(gm_rd32(rec + 4)), "kept");
    EXPECT_EQ(sa_count(gm_rd32(rec + 8)), 2u);
    EXPECT_EQ(kit_read_bstr(gm_rd32(rec + 16)), "kept too");
    // The file held 0x5A bytes for these elements; a zero shows that the walk passed over them
    // without storing them.
    EXPECT_EQ(gm_rd32(kit_sa_data(fixed)), 0u);
}

TEST_F(TypedIoTest, FixedArrayEntryEndsTheRecord) {
    // {Long; fixed array of 2 Longs (the field holds the descriptor's address); Long after}.
    uint32_t owner = kit_owner(12).bytes(0, 4).item(0, 0x40 | 3 | 0x10, 2, 4).bytes(0, 4).build();
    uint32_t fixed = kit_sa_fixed(4, {{2, 0}});
    gm_wr32(kit_sa_data(fixed), 0x01010101);
    gm_wr32(kit_sa_data(fixed) + 4, 0x02020202);
    uint32_t rec = kit_alloc(12);
    gm_wr32(rec, 0xAAAAAAAA);
    gm_wr32(rec + 4, fixed);
    gm_wr32(rec + 8, 0xBBBBBBBB);
    open(1, "fx.dat");
    call("__vbaPutOwner3", owner, rec, 1);
    close(1);
    bytes want;
    append32(want, 0xAAAAAAAA);
    append32(want, 0x01010101);
    append32(want, 0x02020202);
    // 12 bytes and not 16: the Long behind the fixed array is not written.
    EXPECT_EQ(file("fx.dat"), want);
    EXPECT_EQ(kit_log_count("vb: Get/Put: array fixo"), 1);

    // The field is changed and the array cleared, so the Get must bring back the array while this
    // new value stays.
    gm_wr32(rec + 8, 0x12345678);
    gm_wr32(kit_sa_data(fixed), 0);
    open(2, "fx.dat");
    call("__vbaGetOwner3", owner, rec, 2);
    EXPECT_EQ(gm_rd32(kit_sa_data(fixed)), 0x01010101u);
    EXPECT_EQ(gm_rd32(rec + 8), 0x12345678u) << "items after the fixed array are untouched";
}

TEST_F(TypedIoTest, SingleVariablesRawStringsAndLimits) {
    uint32_t v = kit_alloc(8);
    gm_wr32(v, 0x04030201);
    uint32_t s = kit_var(kit_bstr("hey"));
    open(1, "v.dat");
    call("__vbaPut3", 4, v, 1);
    // Length 0 means a String variable, written as its bare characters without a count.
    call("__vbaPut3", 0, s, 1);
    close(1);
    EXPECT_EQ(file("v.dat"), (bytes{1, 2, 3, 4, 'h', 'e', 'y'}));

    uint32_t r = kit_alloc(8);
    // A marker in the second dword, so the 8-byte read at the end of the file must be seen to
    // clear both.
    gm_wr32(r + 4, 0x99999999);
    // Nothing in the file tells the length, so a Get reads as many characters as the variable
    // already holds: three dots make room for "hey".
    uint32_t into = kit_var(kit_bstr("..."));
    uint32_t empty = kit_var(0);
    open(2, "v.dat");
    call("__vbaGet3", 4, r, 2);
    call("__vbaGet3", 0, empty, 2);  // an empty String reads nothing
    call("__vbaGet3", 0, into, 2);
    EXPECT_EQ(gm_rd32(r), 0x04030201u);
    EXPECT_EQ(kit_read_bstr(gm_rd32(into)), "hey");
    call("__vbaGet3", 8, r, 2);      // at the end: zeros
    EXPECT_EQ(gm_rd32(r), 0u);
    EXPECT_EQ(gm_rd32(r + 4), 0u);

    // 0x100001 is one byte more than a mebibyte; the length is refused with a log line.
    call("__vbaGet3", 0x100001, r, 2);
    EXPECT_EQ(kit_log_count("rtvb: __vbaGet3: tamanho 1048577 não tratado"), 1);
    // Number 9 was never opened, so the call logs error 52.
    call("__vbaPut3", 4, r, 9);
    EXPECT_EQ(kit_log_count("rtvb: arquivo #9 não está aberto (erro 52)"), 1);
}

// Length -1: a Variant, written as its type and value so that it reads back
// equal and the next item follows directly.
TEST_F(TypedIoTest, VariantsRoundTripSelfDelimited) {
    // Each Variant takes 16 bytes, with the type at +0 and the value at +8.
    uint32_t vars = kit_alloc(16 * 4);
    var_set_i2(vars, 3);
    var_set_bstr(vars + 16, kit_bstr("ok"));
    var_set_r8(vars + 32, 2.5);
    var_set_empty(vars + 48);
    uint32_t after = kit_var(0x0BADF00D);
    open(1, "var.dat");
    for (int i = 0; i < 4; i++) call("__vbaPut3", 0xFFFFFFFFu, vars + 16 * i, 1);
    call("__vbaPut3", 4, after, 1);
    close(1);
    // Each item is a 16-bit type and only the bytes its value needs: 4 in all for the Integer, 6
    // for the String with its count, 10 for the Double, and 2 for Empty, which has no value. The
    // 64 bytes in memory become 22.
    bytes want = {2, 0, 3, 0, 8, 0, 2, 0, 'o', 'k', 5, 0, 0, 0, 0, 0, 0, 0, 4, 0x40, 0, 0};
    append32(want, 0x0BADF00D);
    EXPECT_EQ(file("var.dat"), want);

    uint32_t back = kit_alloc(16 * 4);
    // The first slot holds a String although an Integer will be read into it, so the Get must free
    // the old value by its old type.
    var_set_bstr(back, kit_bstr("a string that the Get releases"));
    uint32_t old = gm_rd32(back + 8);
    uint32_t tail = kit_var();
    open(2, "var.dat");
    for (int i = 0; i < 4; i++) call("__vbaGet3", 0xFFFFFFFFu, back + 16 * i, 2);
    // The plain Long comes out right only if the four Variants took exactly their own bytes.
    call("__vbaGet3", 4, tail, 2);
    EXPECT_FALSE(gheap_is_block(old - 4));
    EXPECT_EQ(gm_rd16(back), VT_I2);
    EXPECT_EQ(gm_rd16(back + 8), 3);
    EXPECT_EQ(gm_rd16(back + 16), VT_BSTR);
    EXPECT_EQ(kit_read_bstr(gm_rd32(back + 24)), "ok");
    EXPECT_EQ(gm_rd16(back + 32), VT_R8);
    EXPECT_EQ(gm_rdd(back + 40), 2.5);
    EXPECT_EQ(gm_rd16(back + 48), VT_EMPTY);
    EXPECT_EQ(gm_rd32(tail), 0x0BADF00Du);
}

}  // namespace
