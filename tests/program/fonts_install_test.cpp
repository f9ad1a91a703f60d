// The fonts the install step puts into the port folder: fonts/sans.ttf and
// fonts/mono.ttf are the system's metric-compatible faces where they are
// installed (DejaVu where they are not), copied as they are, and the fonts'
// own install component holds nothing else.
#include <gtest/gtest.h>
#include <stb_truetype.h>
#include <sys/wait.h>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "kit/kit.h"
#include "kit/launcher_kit.h"

namespace {

// The family name (name id 1) of the first font of a file, from its Windows
// Unicode English record; "" when the file holds no such record.
std::string family_name(const std::string& bytes) {
    const unsigned char* data = (const unsigned char*)bytes.data();
    stbtt_fontinfo info;
    if (bytes.size() < 12 || !stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0))) return "";
    int len = 0;
    const char* p = stbtt_GetFontNameString(&info, &len, STBTT_PLATFORM_ID_MICROSOFT, STBTT_MS_EID_UNICODE_BMP,
                                            STBTT_MS_LANG_ENGLISH, 1);
    std::string out;
    for (int i = 0; p && i + 1 < len; i += 2) out += p[i] ? '?' : p[i + 1];  // UTF-16BE, ASCII names
    return out;
}

TEST(FontsInstall, PortFolderGetsTheMetricCompatibleFaces) {
    std::string prefix = kit_tempdir();
    std::string cmd = std::string("'") + QUORB_CMAKE_COMMAND + "' --install '" + QUORB_BINARY_DIR +
                      "' --component fonts --prefix '" + prefix + "' >'" + prefix + "/install.log' 2>&1";
    int st = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << kit_read(prefix + "/install.log");

    struct { const char* installed; const char* first; const char* family; const char* fallback; } rows[] = {
        {"sans.ttf", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "Liberation Sans",
         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"mono.ttf", "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", "Liberation Mono",
         "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
    };
    for (auto& r : rows) {
        std::string got = kit_read(prefix + "/portdata/fonts/" + r.installed);
        ASSERT_FALSE(got.empty()) << r.installed << ": " << kit_read(prefix + "/install.log");
        if (kit_exists(r.first)) {
            EXPECT_EQ(family_name(got), r.family) << r.installed;
            EXPECT_TRUE(got == kit_read(r.first)) << r.installed << " is not a plain copy of " << r.first;
        } else {
            EXPECT_TRUE(got == kit_read(r.fallback)) << r.installed << " is not a plain copy of " << r.fallback;
        }
    }

    // Only the fonts: the program and anything else stay out of this component.
    std::vector<std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(prefix))
        if (e.is_regular_file() && e.path().filename() != "install.log")
            files.push_back(std::filesystem::relative(e.path(), prefix).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"portdata/fonts/mono.ttf", "portdata/fonts/sans.ttf"}));
}

}  // namespace
