// Fixture of the pack-member and sound-slot tests: the virtual roots on
// temporary folders, the run-time imports those procedures use bound to the
// real host functions (the file, Loc/LOF/Seek slots at their image
// addresses), the image literals they read (with texts chosen here), the
// Byte-array and sound-slot descriptors, Form1, and doubles for the zlib
// inflation (host zlib), the temporary folder ("C:\TEMP\"), the game log,
// the message pump and the frame-pacing step.
#pragma once
#include <string>
#include <vector>
#include "kit/gameimg.h"
#include "kit/input_kpa.h"
#include "kit/vfs_fixture.h"

// Texts given to the literals of the image.
#define PK_SEP "|"
#define PK_INCLUDE ";"
#define PK_EXCLUDE "#"
#define PK_PACK_FOLDER "Data\\"
#define PK_PARENT "kpx\\"
#define PK_SUFFIX "~\\"

class PackTest : public ::testing::Test {
public:
    uint32_t me = 0;
    vfs_fixture_roots roots;
    std::vector<std::string> logs;       // lines given to the game log
    std::vector<int32_t> pacing;         // periods given to the frame-pacing step
    int inflate_fail = 0;                // > 0: the next inflations answer this zlib error (Z_DATA_ERROR = -3)

    void SetUp() override;
    // A pack written as C:\QUORB\Data\<name>.
    void write_pack(const std::string& name, const std::vector<kit_kpa_member>& members);
    // g_004A7170(request, base, remember): the String it returns.
    std::string extract(const std::string& request, const std::string& base = "C:\\QUORB\\", bool remember = false);
    void remove(const std::string& folder);          // g_004A8250(folder)
    // Host path of the extraction folder of a pack, and of a member in it.
    std::string folder_host(const std::string& pack) const { return roots.temp + "/kpx/" + pack + "~"; }
    std::string member_host(const std::string& pack, const std::string& name) const {
        return folder_host(pack) + "/" + name;
    }
    std::string folder_guest(const std::string& pack) const { return "C:\\TEMP\\" PK_PARENT + pack + "~\\"; }
};
