// The game log through the real file layer.
#include "kit/gameimg.h"
#include "kit/vfs_fixture.h"
#include "game/common/gamedata.h"
#include "machine/imports.h"

namespace {

// Sends lines to the log routine at 0x5761A0 and reads the resulting file back from the host
// directory behind C:\APPDATA. SetUp supplies the file name and the data folder first, because the
// path is made of the two.
class GameLog : public ::testing::Test {
protected:
    vfs_fixture_roots roots;
    void SetUp() override {
        gi_machine();
        gi_imports_std();
        roots = vfs_make_roots();
        gi_lit_bstr(lit::LogFileName, "jogo_log.txt");
        gi_str(gd::DataFolder, "C:\\APPDATA\\");
    }
    void log_line(const char* text) {
        // The routine takes its String by reference, so the argument is the address of a cell that
        // holds the string pointer.
        uint32_t var = kit_alloc(4);
        gm_wr32(var, kit_bstr(text));
        int removed = -1;
        kit_call(0x5761A0, {var}, &removed);
        EXPECT_EQ(removed, 4);
        EXPECT_EQ(kit_read_bstr(gm_rd32(var)), text);  // the caller's String is left alone
    }
};

TEST_F(GameLog, LinesAppendInCallOrderAndTheFileIsClosedAfterEach) {
    log_line("primeira");
    // An empty text still writes its line ending, which gives the blank line in the middle.
    log_line("");
    log_line("terceira");
    EXPECT_EQ(vfs_read(roots.appdata + "/jogo_log.txt"), "primeira\r\n\r\nterceira\r\n");
    EXPECT_EQ(kit_log_count("jogo> primeira"), 1);
    // Every number was given back: the next FreeFile is 1 again.
    EXPECT_EQ(kit_call(gm_rd32(imports_find("#648")), {gi_var_missing()}) & 0xFFFF, 1u);
}

TEST_F(GameLog, AppendsToAnExistingFile) {
    vfs_write(roots.appdata + "/jogo_log.txt", "antes\r\n");
    log_line("depois");
    EXPECT_EQ(vfs_read(roots.appdata + "/jogo_log.txt"), "antes\r\ndepois\r\n");
}

}  // namespace
