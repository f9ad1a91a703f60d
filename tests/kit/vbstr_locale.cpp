/*
 * Switches the process to a locale with a comma as decimal separator. Installed locales are tried
 * first; failing that, localedef compiles one into a temporary folder, LOCPATH is pointed there
 * and the same names are tried again.
 */
#include "vbstr_locale.h"
#include "kit.h"
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static const char* const k_names[] = {"de_DE.UTF-8", "de_DE.utf8", "pt_BR.UTF-8", "pt_BR.utf8", "de_DE", "pt_BR"};

static int try_installed() {
    for (const char* n : k_names) {
        if (setlocale(LC_ALL, n)) {
            const struct lconv* lc = localeconv();
            if (lc && lc->decimal_point && strcmp(lc->decimal_point, ",") == 0) return 1;
        }
    }
    // A name may have loaded and still failed the comma test, so "C" is set again before reporting
    // failure.
    setlocale(LC_ALL, "C");
    return 0;
}

int vbstr_use_comma_locale() {
    if (try_installed()) return 1;
    // None installed: build one from the i18n sources into a private folder.
    std::string dir = kit_tempdir();
    if (dir.empty()) return 0;
    static const char* const k_src[][2] = {{"de_DE", "de_DE.UTF-8"}, {"pt_BR", "pt_BR.UTF-8"}};
    for (auto& s : k_src) {
        std::string cmd = "localedef -i " + std::string(s[0]) + " -f UTF-8 " + dir + "/" + s[1] + " >/dev/null 2>&1";
        if (system(cmd.c_str()) == 0) {
            setenv("LOCPATH", dir.c_str(), 1);
            if (try_installed()) return 1;
        }
    }
    return 0;
}

void vbstr_restore_c_locale() { setlocale(LC_ALL, "C"); }
