// The two helper classes of the drawn control on instances built here: the
// code assembled from the image's text and patched, the message lists, the
// subclassing and the windows of the window helper. Windows' functions are
// recording doubles at their type-library slots; RtlMoveMemory is the real one.
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "kit/gameimg.h"
#include "kit/kit.h"
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/forms/forms_internal.h"
#include "game/mainloop/mainloop_internal.h"
#include "machine/gheap.h"
#include "vbrt/bstr.h"
#include "vbrt/variant.h"
#include "vbrt/win32.h"

namespace {

// Guest addresses where SetUp plants the literals and array templates, so they have to match what
// the routines under test read. The A set serves ThunkClassA, the window helper, and the B set the
// subclasser.
enum : uint32_t {
    PREFIX = 0x42AE94u, MODULE = 0x42B29Cu,
    CODE_A = 0x42AF8Cu, TPL_A = 0x42AF2Cu, API_A1 = 0x42AEB8u, API_A2 = 0x42AEDCu,
    CODE_B = 0x42B3B8u, TPL_B = 0x42B37Cu, API_B1 = 0x42B334u, API_B2 = 0x42B358u,
    WINDOW_KEY = 0x42A934u,
    // These three are not places in the image but values the doubles hand back: the first two from
    // GetProcAddress, the last from SetWindowLongA. They differ, so a patch with the wrong one
    // shows up.
    API1_ADDR = 0x77001000u, API2_ADDR = 0x77002000u, PREV_PROC = 0x00455000u,
};

// Address 0 ends the loop before anything is read and gives an empty string, so a double may log a
// null string argument without a check.
std::string cstr(uint32_t a) {
    std::string s;
    for (uint8_t c; a && (c = gm_rd8(a)) != 0; a++) s += (char)c;
    return s;
}

// A synthetic code text: n pairs of decimal digits; with the prefix "1" byte i
// is 100 + (i mod 100), so the prefix shows in every byte.
std::string code_text(int n) {
    std::string s;
    // The count starts at 1, so the byte at offset k comes from pair k + 1. Offset 4 takes "05"
    // and becomes 105, while offset 99 takes "00" and becomes 100.
    for (int i = 1; i <= n; i++) {
        char b[3];
        snprintf(b, sizeof b, "%02d", i % 100);
        s += b;
    }
    return s;
}

// Fills the 24-byte header of a one-dimensional SAFEARRAY of bytes that has no data yet. With the
// lower bound at 1, element 1 is the first code byte. The count must equal the number of digit
// pairs in the matching code text, 168 for A and 272 for B.
void write_template(uint32_t at, uint32_t count) {
    gm_wr16(at + 0, 1);       // cDims
    gm_wr16(at + 2, 0);       // fFeatures
    gm_wr32(at + 4, 1);       // cbElements
    gm_wr32(at + 8, 0);       // cLocks
    gm_wr32(at + 12, 0);      // pvData
    gm_wr32(at + 16, count);  // elements
    gm_wr32(at + 20, 1);      // lower bound
}

class ThunkTest : public ::testing::Test {
protected:
    // Log of the Windows doubles in call order. GetProcAddress does not write to it, so one run of
    // an initialiser leaves just its module look-ups here.
    std::vector<std::string> calls;
    uint32_t statics = 0;
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        for (const char* n : {"__vbaAryConstruct2", "__vbaUbound", "#581", "__vbaRedimPreserve", "__vbaAryLock",
                              "__vbaAryUnlock", "__vbaStrToAnsi", "__vbaFreeStr", "__vbaI4Var", "__vbaFreeVar",
                              "__vbaObjSet", "__vbaObjSetAddref", "__vbaFreeObj"})
            gi_import(n);
        gi_import("#644", lit::VarPtrSlot);
        gi_import("__vbaOnError", lit::OnErrorSlot);
        // The tests read the code bytes and tables back from guest memory, so a recording double
        // that copied nothing would not do here.
        gi_import_fn("kernel32!RtlMoveMemory", k_RtlMoveMemory, lit::MoveMemorySlot);
        gi_lit_bstr(PREFIX, "1");
        gi_lit_bstr(MODULE, "user32");
        gi_lit_bstr(API_A1, "ApiOne");
        gi_lit_bstr(API_A2, "ApiTwo");
        // Each class has its own copies of the two function names. The texts are the same, so one
        // GetProcAddress double can answer both classes.
        gi_lit_bstr(API_B1, "ApiOne");
        gi_lit_bstr(API_B2, "ApiTwo");
        gi_lit_bstr(CODE_A, code_text(168).c_str());
        gi_lit_bstr(CODE_B, code_text(272).c_str());
        write_template(TPL_A, 168);
        write_template(TPL_B, 272);
        gi_lit_bstr(WINDOW_KEY, "K");
        gi_import_double("user32!GetModuleHandleA", 1, 0x77000000u, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            calls.push_back("GetModuleHandle " + cstr(a[0]));
            return 0x77000000u;
        }, lit::GetModuleHandleSlot);
        gi_import_double("kernel32!GetProcAddress", 2, 0, [](guest_cpu*, const std::vector<uint32_t>& a) {
            return cstr(a[1]) == "ApiOne" ? API1_ADDR : API2_ADDR;
        }, lit::GetProcAddressSlot);
        // The index is printed as a signed number, so the window procedure index appears as -4.
        // The return value is PREV_PROC whatever was set before; the double keeps no state per
        // window.
        gi_import_double("user32!SetWindowLongA", 3, PREV_PROC, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            char b[64];
            snprintf(b, sizeof b, "SetWindowLong %X %d %X", a[0], (int32_t)a[1], a[2]);
            calls.push_back(b);
            return PREV_PROC;
        }, lit::SetWindowLongSlot);
        gi_import_double("user32!CallWindowProcA", 5, 0x1234u, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            char b[64];
            snprintf(b, sizeof b, "CallWindowProc %X %X %X %X %X", a[0], a[1], a[2], a[3], a[4]);
            calls.push_back(b);
            return 0x1234u;
        }, lit::CallWindowProcSlot);
        statics = gheap_alloc(16);
        // A value other than 0, so that the clearing of the word by the initialiser can be seen.
        gm_wr32(statics, 7);
    }
    // An instance with its vtable filled from the game's slot map.
    uint32_t instance(int object, uint32_t statics_member) {
        uint32_t me = gheap_alloc(0x200), vt = gheap_alloc(0x80);
        gmem_fill(me, 0, 0x200, "test");
        ml_vtable_fill(object, vt);
        gm_wr32(me, vt);
        gm_wr32(me + statics_member, statics);
        return me;
    }
    // Reads a 32-bit word at a byte offset of the assembled code. The buffer's address is fetched
    // from the instance on each call rather than remembered.
    static uint32_t code(uint32_t me, uint32_t addr_member, uint32_t at) {
        return gm_rd32(gm_rd32(me + addr_member) + at);
    }
    // The operand expected in a relative x86 call, which counts from the end of its own four
    // bytes. With the buffer at 0x10000, offset 146 and target 0x77001000 the result is 0x77001000
    // - 0x10092 - 4 = 0x76FF0F6A. Unsigned wrap-around gives the right operand for a target below
    // the buffer too.
    static uint32_t rel(uint32_t me, uint32_t addr_member, uint32_t at, uint32_t target) {
        return target - (gm_rd32(me + addr_member) + at) - 4;
    }
    // The routines take many arguments by reference, so a value is put in a fresh guest word and
    // its address passed. The same word can receive a result.
    uint32_t cell(uint32_t v) {
        uint32_t c = gheap_alloc(4);
        gm_wr32(c, v);
        return c;
    }
    // Elements are counted from 1. A count of 0 or -1 gives an empty vector without touching the
    // array, which may not be allocated then.
    static std::vector<int32_t> table(uint32_t var, int32_t count) {
        std::vector<int32_t> t;
        for (int32_t i = 1; i <= count; i++) t.push_back(gm_rdi32(gk_elem(gk_dyn(var), i)));
        return t;
    }
};

// ---- code assembly -------------------------------------------------------------

TEST_F(ThunkTest, SubclasserAssemblesItsCodeAndPatchesAddressesAndCalls) {
    uint32_t me = instance(ML_CLASSB, classb::Statics);
    // The initialisers and Terminate are entered with the instance address plus 1, other methods
    // with the plain address. The members are still found at their offsets from me, so the entry
    // has to drop the extra 1.
    ASSERT_EQ(gi_run(0x584680, {me + 1}).exit, 0);
    uint32_t buf = gm_rd32(me + classb::CodeAddress);
    ASSERT_NE(buf, 0u);
    ASSERT_EQ(buf, gk_elem(me + classb::CodeBuffer, 1));
    // Unpatched bytes: the prefix and each pair of the text, through Val and CByte.
    EXPECT_EQ(gm_rd8(buf + 0), 101);
    EXPECT_EQ(gm_rd8(buf + 4), 105);
    // The last byte comes from pair 272, written as "72", so this also shows that the text was
    // read to its end.
    EXPECT_EQ(gm_rd8(buf + 271), 172);
    // An absolute address inside the instance itself: the assembled code is tied to this one
    // object and cannot be shared or outlive it.
    EXPECT_EQ(code(me, classb::CodeAddress, 9), me + classb::CodeWord);
    // Bytes taken from the text lie between 100 and 199, so a zero word can only come from a
    // patch.
    EXPECT_EQ(code(me, classb::CodeAddress, 51), 0u);
    EXPECT_EQ(code(me, classb::CodeAddress, 183), 0u);
    EXPECT_EQ(code(me, classb::CodeAddress, 146), rel(me, classb::CodeAddress, 146, API1_ADDR));
    EXPECT_EQ(code(me, classb::CodeAddress, 260), rel(me, classb::CodeAddress, 260, API2_ADDR));
    EXPECT_EQ(gm_rd32(statics), 0u);  // the Static word is cleared on the way
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "GetModuleHandle user32");
}

TEST_F(ThunkTest, WindowHelperAssemblesItsCodeAndMakesItsCollection) {
    // The object has no methods at all, as the initialiser should create the collection without
    // calling into it.
    uint32_t coll = gi_object("Collection", {}, 64, "collection");
    gi_import_double("__vbaNew", 1, coll, nullptr, lit::NewObjectSlot);
    uint32_t me = instance(ML_CLASSA, classa::Statics);
    ASSERT_EQ(gi_run(0x583520, {me + 1}).exit, 0);
    // Offset 100 comes from pair 101, written as "01", so the value is 101 again and not 201.
    EXPECT_EQ(gm_rd8(gm_rd32(me + classa::CodeAddress) + 100), 101);
    EXPECT_EQ(code(me, classa::CodeAddress, 9), me + classa::CodeWord);
    EXPECT_EQ(code(me, classa::CodeAddress, 63), 0u);
    EXPECT_EQ(code(me, classa::CodeAddress, 137), rel(me, classa::CodeAddress, 137, API1_ADDR));
    EXPECT_EQ(code(me, classa::CodeAddress, 157), rel(me, classa::CodeAddress, 157, API2_ADDR));
    EXPECT_EQ(gm_rd32(me + classa::Windows), coll);
    ASSERT_FALSE(gi_calls().empty());
    // Creating the collection is the last imported call the initialiser makes, and the class it
    // asks for is its first argument.
    EXPECT_EQ(gi_calls().back().args[0], lit::CollectionClass);
}

// ---- message lists ----------------------------------------------------------------

// One script over every list of both classes: count, table and code words
// after each step. A step that must not re-patch finds the sentinel still there.
TEST_F(ThunkTest, MessageListsKeepOneEntryPerMessageAndReuseFreeSlots) {
    struct list_case {
        const char* name;
        int object;
        // The first three are entry points, the next three offsets in the instance, and the last
        // two byte offsets in the assembled code where the count and the table's address are
        // patched.
        uint32_t init, add, remove, count, tbl, addr_member, at_count, at_table;
        // Which of ThunkClassB's two lists to use, passed by reference. ThunkClassA has one list
        // and gets 0.
        int32_t list;
    };
    const list_case lists[] = {
        {"A", ML_CLASSA, 0x583520, 0x5839E0, 0x583C60, classa::MessageCount, classa::MessageTable,
         classa::CodeAddress, 34, 49, 0},
        {"B list 1", ML_CLASSB, 0x584680, 0x584950, 0x584A70, classb::MessageCount1, classb::MessageTable1,
         classb::CodeAddress, 22, 37, 1},
        {"B list 2", ML_CLASSB, 0x584680, 0x584950, 0x584A70, classb::MessageCount2, classb::MessageTable2,
         classb::CodeAddress, 154, 169, 2},
    };
    enum { ADD, REMOVE };
    const uint32_t SENTINEL = 0xAAAAAAAAu;
    // A count of -1 stands for all messages. An empty table means that the contents are not
    // compared, and patched tells whether the count word in the code must be rewritten by the
    // step.
    struct step { int op; int32_t m; int32_t count; std::vector<int32_t> table; bool patched; };
    // The steps build on each other and nothing is reset between them, so inserting or moving one
    // changes what the later ones must expect. For example, 0x18 lands in the first slot only
    // because 0x47 was removed from it just before.
    const step steps[] = {
        {ADD, 0x47, 1, {0x47}, true},
        {ADD, 0x47, 1, {0x47}, false},            // a duplicate: one entry
        {ADD, 5, 2, {0x47, 5}, true},
        {REMOVE, 0x47, 2, {-1, 5}, false},        // the entry is freed, the count stays
        {ADD, 0x18, 2, {0x18, 5}, false},         // the free slot taken without a patch
        {REMOVE, 0x99, 2, {0x18, 5}, false},      // not there: nothing
        {ADD, -1, -1, {}, true},                  // all messages
        {REMOVE, 5, -1, {}, false},               // nothing while all are reported
        {ADD, 0x214, 1, {0x214}, true},           // the table starts again
        {REMOVE, -1, 0, {}, true},                // none
        {ADD, 0x216, 1, {0x216}, true},
    };
    uint32_t coll = gi_object("Collection", {}, 64, "collection");
    gi_import_double("__vbaNew", 1, coll, nullptr, lit::NewObjectSlot);
    for (const auto& l : lists) {
        // A new instance for each list, so the second list of ThunkClassB is not tested on top of
        // what the first one left.
        uint32_t me = instance(l.object, l.object == ML_CLASSA ? (uint32_t)classa::Statics : (uint32_t)classb::Statics);
        ASSERT_EQ(gi_run(l.init, {me + 1}).exit, 0);
        // Read once: the steps change the message table, while the code buffer is expected to stay
        // where it is.
        uint32_t buf = gm_rd32(me + l.addr_member);
        int n = 0;
        for (const auto& s : steps) {
            SCOPED_TRACE(std::string(l.name) + " step " + std::to_string(n++));
            // Laid over the count word before each step. No step expects this value as a count, so
            // finding it afterwards proves that the code was left alone.
            gm_wr32(buf + l.at_count, SENTINEL);
            uint32_t m = cell((uint32_t)s.m), list = cell((uint32_t)l.list);
            uint32_t target = s.op == ADD ? l.add : l.remove;
            // ThunkClassA's add takes the message alone; its remove a second, ignored argument.
            bool one_arg = l.object == ML_CLASSA && s.op == ADD;
            ASSERT_EQ((one_arg ? gi_run(target, {me, m}) : gi_run(target, {me, m, list})).exit, 0);
            EXPECT_EQ(gm_rdi32(me + l.count), s.count);
            if (!s.table.empty()) {
                EXPECT_EQ(table(me + l.tbl, s.count), s.table);
            }
            if (s.patched) {
                EXPECT_EQ(gm_rdi32(buf + l.at_count), s.count);
                if (s.op == ADD && s.m != -1) {
                    // Growing the table may move its storage, so the code must be pointed at the
                    // first element again. Taking a freed slot changes neither address nor count,
                    // which is why that step needs no patch.
                    EXPECT_EQ(gm_rd32(buf + l.at_table), gk_elem(gk_dyn(me + l.tbl), 1));
                }
            } else {
                EXPECT_EQ(gm_rd32(buf + l.at_count), SENTINEL);
            }
        }
    }
}

// ---- subclassing ----------------------------------------------------------------------

TEST_F(ThunkTest, SubclassHandsOnMessagesAndEndsOnce) {
    uint32_t me = instance(ML_CLASSB, classb::Statics);
    ASSERT_EQ(gi_run(0x584680, {me + 1}).exit, 0);
    uint32_t buf = gm_rd32(me + classb::CodeAddress), result = cell(0);
    // Not subclassed: no previous procedure is called, the end and Terminate do nothing.
    ASSERT_EQ(gi_run(0x5849E0, {me, 0x10, 1, 2, result}).exit, 0);
    // The same instance is subclassed further down, so Terminate without a window must leave the
    // code buffer usable.
    ASSERT_EQ(gi_run(0x5848C0, {me + 1}).exit, 0);
    EXPECT_TRUE(calls.size() == 2 && gm_rd32(result) == 0);  // the two module look-ups only

    uint32_t owner = gi_object("Owner", {}, 64, "owner");
    ASSERT_EQ(gi_run(0x584B00, {me, cell(0x10005), cell(owner)}).exit, 0);
    ASSERT_FALSE(calls.empty());
    // Index -4 is the window procedure, and the new procedure is the start of the assembled
    // buffer: Windows is to call those bytes directly.
    EXPECT_EQ(calls.back(), "SetWindowLong 10005 -4 " + [&] { char b[16]; snprintf(b, 16, "%X", buf); return std::string(b); }());
    EXPECT_EQ(gm_rd32(me + classb::PreviousProc), PREV_PROC);
    // The owner and the previous procedure are each patched in two places, and a missed one would
    // leave bytes of the text as an address.
    for (uint32_t at : {69u, 201u}) EXPECT_EQ(gm_rd32(buf + at), owner) << at;
    for (uint32_t at : {141u, 250u}) EXPECT_EQ(gm_rd32(buf + at), PREV_PROC) << at;

    ASSERT_EQ(gi_run(0x5849E0, {me, 0x10, 1, 2, result}).exit, 0);
    ASSERT_FALSE(calls.empty());
    // The previous procedure and the window come from the instance, the message and its two
    // parameters from the caller. The double's 0x1234 must then arrive in the result word.
    EXPECT_EQ(calls.back(), "CallWindowProc 455000 10005 10 1 2");
    EXPECT_EQ(gm_rd32(result), 0x1234u);

    // One message in each list, so that the zero counts checked after the end are not just the
    // starting values.
    ASSERT_EQ(gi_run(0x584950, {me, cell(0x47), cell(1)}).exit, 0);
    ASSERT_EQ(gi_run(0x584950, {me, cell(5), cell(2)}).exit, 0);
    ASSERT_EQ(gi_run(0x5848C0, {me + 1}).exit, 0);  // Terminate ends the subclassing
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "SetWindowLong 10005 -4 455000");
    // Offsets 22 and 154 are the count words of the two lists, the same ones the message list test
    // patches.
    EXPECT_EQ(gm_rd32(buf + 22), 0u);
    EXPECT_EQ(gm_rd32(buf + 154), 0u);
    EXPECT_EQ(gm_rd32(me + classb::Window), 0u);
    EXPECT_EQ(gm_rd32(me + classb::MessageCount1), 0u);
    EXPECT_EQ(gm_rd32(me + classb::MessageCount2), 0u);
    EXPECT_NE(gk_dyn(me + classb::MessageTable1), 0u);  // the tables stay
    size_t n = calls.size();
    // Terminate has already cleared the window, so ending once more must not call SetWindowLong
    // again.
    ASSERT_EQ(gi_run(0x584C30, {me}).exit, 0);
    EXPECT_EQ(calls.size(), n);
}

// ---- the window helper's windows ---------------------------------------------------

class WindowHelperTest : public ThunkTest {
protected:
    // Kept in the order of adding, because the routines also address entries by position.
    std::vector<std::pair<std::string, int32_t>> items;  // the Collection: key, window
    uint32_t me = 0;
    void SetUp() override {
        // The base sets up the machine and the common imports first. The doubles below must all be
        // in place before the initialiser runs at the end, since it creates the collection.
        ThunkTest::SetUp();
        auto key_of = [](uint32_t v) { return gi_var_text(v); };
        uint32_t coll = gi_object(
            "Collection",
            {{GK_COLLECTION_ADD, "Add", 4, 0,
              [this, key_of](guest_cpu*, const std::vector<uint32_t>& a) {
                  // Argument 0 is the object itself. The item arrives as a Variant, whose value
                  // lies 8 bytes in, and the key as a second Variant.
                  items.push_back({key_of(a[2]), gm_rdi32(a[1] + 8)});
                  return 0u;
              }},
             {GK_COLLECTION_ITEM, "Item", 2, 0,
              [this](guest_cpu*, const std::vector<uint32_t>& a) {
                  int32_t w = 0;
                  // Variant type 3 is a Long and means a position from 1 to Count; anything else
                  // is compared as a text key. An unknown key gives window 0 instead of the error
                  // a real Collection raises.
                  if (gm_rd16(a[1]) == 3) w = items[gm_rdi32(a[1] + 8) - 1].second;
                  else
                      for (auto& it : items)
                          if (it.first == gi_var_text(a[1])) w = it.second;
                  var_set_i4(a[2], w);
                  return 0u;
              }},
             {GK_COLLECTION_COUNT, "Count", 1, 0,
              [this](guest_cpu*, const std::vector<uint32_t>& a) { gm_wr32(a[1], (uint32_t)items.size()); return 0u; }},
             {GK_COLLECTION_REMOVE, "Remove", 1, 0,
              [this](guest_cpu*, const std::vector<uint32_t>& a) {
                  if (gm_rd16(a[1]) == 3) items.erase(items.begin() + (gm_rdi32(a[1] + 8) - 1));
                  else
                      for (size_t i = 0; i < items.size(); i++)
                          if (items[i].first == gi_var_text(a[1])) { items.erase(items.begin() + i); break; }
                  return 0u;
              }}},
            64, "collection");
        gi_import_double("__vbaNew", 1, coll, nullptr, lit::NewObjectSlot);
        uint32_t app = gi_object("App", {{GK_APP_HINSTANCE, "hInstance", 1, 0,
                                          [](guest_cpu*, const std::vector<uint32_t>& a) { gm_wr32(a[1], 0x400000); return 0u; }}},
                                 64, "app");
        uint32_t global = gi_object("Global", {{GK_GLOBAL_APP, "App", 1, 0,
                                                [app](guest_cpu*, const std::vector<uint32_t>& a) { gm_wr32(a[1], app); return 0u; }}},
                                    64, "global");
        gm_wr32(gd::VbGlobalObject, global);
        // Static, so the double can use it after SetUp has returned. It is set in a separate
        // statement because an initialiser would run only once, and each test must start again
        // from 0x20010.
        static int32_t next_window;
        next_window = 0x20010;
        gi_import_double("user32!CreateWindowExA", 12, 0, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            // Argument 1 is the class name and 10 the instance handle. The App double's 0x400000
            // is therefore logged in decimal, as 4194304.
            calls.push_back("CreateWindow " + cstr(a[1]) + " " + std::to_string(a[10]));
            int32_t w = next_window;
            next_window += 0x10;
            return (uint32_t)w;
        }, lit::CreateWindowExSlot);
        gi_import_double("user32!DestroyWindow", 1, 1, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            calls.push_back("Destroy " + std::to_string(a[0]));
            return 1u;
        }, lit::DestroyWindowSlot);
        gi_import_double("user32!UnregisterClassA", 2, 1, [this](guest_cpu*, const std::vector<uint32_t>& a) {
            calls.push_back("Unregister " + cstr(a[0]));
            return 1u;
        }, lit::UnregisterClassSlot);
        me = instance(ML_CLASSA, classa::Statics);
        ASSERT_EQ(gi_run(0x583520, {me + 1}).exit, 0);
        // Drops the initialiser's module look-ups, so that the first entry a test sees is its own.
        calls.clear();
    }
    int32_t create(int32_t choice) {
        uint32_t title = gheap_alloc(4), result = cell(0);
        gm_wr32(title, bstr_from_utf8(""));
        // EXPECT and not ASSERT, because gtest's fatal checks can only be used in functions that
        // return void. After a failed run the result cell is still read, and it starts at 0.
        EXPECT_EQ(gi_run_v(0x583FD0, {me, cell(0x80024), cell(0x80000000u), cell((uint32_t)choice), cell(0), cell(0),
                                      cell(0), cell(0), title, cell(0x10001), cell(0), 0, result})
                      .exit,
                  0);
        return gm_rdi32(result);
    }
};

TEST_F(WindowHelperTest, WindowsAreRememberedByKeyAndTerminateDestroysThemNewestFirst) {
    gi_str(me + classa::ClassName, "ShadowClass");
    int32_t w1 = create(0), w2 = create(0);
    create(42);  // an unknown class choice: no class name
    ASSERT_EQ(items.size(), 3u);
    // The key is the window handle in decimal followed by the literal at WINDOW_KEY: the first
    // window, 0x20010, is stored under "131088K".
    EXPECT_EQ(items[0].first, std::to_string(w1) + "K");
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "CreateWindow ShadowClass 4194304");
    // Two spaces, because the class name between them is empty.
    EXPECT_EQ(calls[2], "CreateWindow  4194304");

    uint32_t ok = cell(0);
    ASSERT_EQ(gi_run(0x5842D0, {me, (uint32_t)w2, ok}).exit, 0);  // one window by its key
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "Destroy " + std::to_string(w2));
    // A Visual Basic Boolean is 16 bits wide and True is -1, hence 0xFFFF.
    EXPECT_EQ(gm_rd16(ok), 0xFFFFu);
    ASSERT_EQ(items.size(), 2u);

    calls.clear();
    ASSERT_EQ(gi_run(0x583780, {me + 1}).exit, 0);
    // The handles rise by 0x10, so w2 + 0x10 is the third window. w2 was destroyed above and must
    // not appear again. The class comes last, since Windows refuses to unregister one that still
    // has windows.
    std::vector<std::string> want = {"Destroy " + std::to_string(w2 + 0x10), "Destroy " + std::to_string(w1),
                                     "Unregister ShadowClass"};
    EXPECT_EQ(calls, want);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(gm_rd32(me + classa::Windows), 0u);
    // Offset 34 is the count word in ThunkClassA's code. Terminate sets it to 0, so the code lists
    // no messages any more.
    EXPECT_EQ(gm_rd32(gm_rd32(me + classa::CodeAddress) + 34), 0u);
}

}  // namespace
