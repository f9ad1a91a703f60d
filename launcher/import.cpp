// Game importer. The main thread picks the source folder (QUORB_IMPORT_FROM,
// else the desktop's folder chooser, a child process polled from the
// launcher's frames so the screen keeps drawing and a quit closes it) and
// starts one joinable worker, which finds the folder holding "Quorb.exe" (up
// to two levels down), checks that the loader would take that executable and
// that the data pack beside it reads whole, copies the tree into
// "Quorb.importando" in the port folder and only then swaps it in: the old "Quorb" is renamed aside, the
// staging folder renamed into place, and the aside copy deleted last. Any
// failure or a cancel leaves the old copy where it was and removes the staging
// folder. Symbolic links, devices and pipes in the source are skipped, never
// followed; a path that would not fit is refused, never cut.
// The launcher shares with the worker only the atomic state, the message
// under one mutex and the cancel flag; the file counter and the reason of a
// failure stay in the worker. The chosen folder and how each import ended
// (refused, failed with its reason, cancelled) are logged; the finished
// import is logged by the launcher.
// Left out: archives (only folders are copied), keeping file owners.
#include "launcher/import.h"
#include "machine/loader.h"
#include "platform/kpa.h"
#include "platform/paths.h"
#include "platform/vfs.h"
#include "platform/utf8.h"

#include <SDL.h>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <algorithm>

extern char** environ;

import_hook_fn g_import_hook = nullptr;

static SDL_atomic_t g_state;           // IMPORT_* state
static SDL_atomic_t g_cancel;          // 1: the worker stops at the next file
static SDL_atomic_t g_done;            // 1 once the worker has returned its last state
static SDL_mutex* g_lock = nullptr;    // guards g_msg (and pairs it with the state)
static char g_msg[IMPORT_MSG_MAX];
static SDL_Thread* g_thread = nullptr;

// Written by the main thread before the worker starts, then only read by it.
static char g_src[IMPORT_PATH_MAX];    // the chosen folder
static char g_dst[IMPORT_PATH_MAX];    // port/Quorb
static char g_tmp[IMPORT_PATH_MAX];    // port/Quorb.importando
static char g_old[IMPORT_PATH_MAX];    // port/Quorb.antigo, the old copy while the new one moves in
static char g_port[IMPORT_PATH_MAX];

static int g_files = 0;                // worker only
static char g_reason[IMPORT_PATH_MAX + 128];  // worker only: why the copy or the swap failed

// The folder chooser while it is open (main thread only): its process, which
// leads its own process group, and the read end of its output.
static pid_t g_chooser_pid = 0;
static int g_chooser_fd = -1;
static std::string g_chooser_out;

static const char k_title[] = "Escolha a pasta onde o Quorb: The Vantrel está instalado";
static const char k_no_chooser[] =
    "Nenhum seletor de pastas instalado (zenity ou kdialog): instale o zenity, ou inicie o port com "
    "QUORB_IMPORT_FROM=pasta ou com a pasta do jogo como primeiro argumento.";

// ---------------------------------------------------------------- messages

static void ensure_lock() {
    if (!g_lock) g_lock = SDL_CreateMutex();
}

// Formats the message and, for a state of 0 or more, stores the state, both
// under the lock, so a reader never pairs a new state with an old message.
static void import_set_msg(int state, const char* fmt, ...) {
    char buf[IMPORT_MSG_MAX * 2];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    size_t n = utf8_cut(buf, IMPORT_MSG_MAX - 1);
    if (g_lock) SDL_LockMutex(g_lock);
    memcpy(g_msg, buf, n);
    g_msg[n] = 0;
    if (state >= 0) SDL_AtomicSet(&g_state, state);
    if (g_lock) SDL_UnlockMutex(g_lock);
}

int import_state(char* msg, size_t size) {
    ensure_lock();
    SDL_LockMutex(g_lock);
    int st = SDL_AtomicGet(&g_state);
    if (msg && size) {
        size_t n = utf8_cut(g_msg, size - 1);
        memcpy(msg, g_msg, n);
        msg[n] = 0;
    }
    SDL_UnlockMutex(g_lock);
    return st;
}

void import_reset() { SDL_AtomicSet(&g_state, IMPORT_IDLE); }

void import_cancel() { SDL_AtomicSet(&g_cancel, 1); }

int import_cancel_pending() { return SDL_AtomicGet(&g_cancel) != 0; }

static void chooser_close();

int import_busy() { return g_chooser_pid > 0 || (g_thread && !SDL_AtomicGet(&g_done)); }

void import_shutdown() {
    chooser_close();
    if (!g_thread) return;
    if (!SDL_AtomicGet(&g_done)) {
        SDL_Log("launcher: aguardando a importação parar");
        import_cancel();
    }
    SDL_WaitThread(g_thread, nullptr);
    g_thread = nullptr;
}

static int cancelled() { return SDL_AtomicGet(&g_cancel) != 0; }
// A non-zero answer of the test seam stands for an I/O error.
static int hook(int step) {
    if (!g_import_hook || !g_import_hook(step, g_files)) return 0;
    errno = EIO;
    return 1;
}

// How an import ended, in the log (with the detail: a path, a reason) and
// then in the state and message, so a reader who sees the state finds the line.
static void end_import(int state, const char* how, const char* msg, const char* detail = nullptr) {
    if (state == IMPORT_CANCELLED) SDL_Log("launcher: importação cancelada");
    else if (detail && *detail) SDL_Log("launcher: importação %s: %s (%s)", how, msg, detail);
    else SDL_Log("launcher: importação %s: %s", how, msg);
    import_set_msg(state, "%s", msg);
}
static void refuse(const char* msg, const char* detail = nullptr) { end_import(IMPORT_FAILED, "recusada", msg, detail); }
static void failed(const char* msg) { end_import(IMPORT_FAILED, "falhou", msg, g_reason); }
static void cancelled_end() { end_import(IMPORT_CANCELLED, "cancelada", "Importação cancelada"); }

// The failing path and the system's word for errno, for the failure's log line.
static void note_failure(const char* what, const char* path) {
    int err = errno;
    if (!g_reason[0]) snprintf(g_reason, sizeof g_reason, "%s%s: %s", what, path, strerror(err));
    errno = err;
}

// ---------------------------------------------------------------- paths and tree

// a "/" b into buf; -1 when it does not fit (buf is then not to be used).
static int join(char* buf, size_t size, const char* a, const char* b) {
    int n = snprintf(buf, size, "%s/%s", a, b);
    return (n < 0 || (size_t)n >= size) ? -1 : 0;
}

static int copy_str(char* buf, size_t size, const char* s) {
    size_t n = strlen(s);
    if (n >= size) return -1;
    memcpy(buf, s, n + 1);
    return 0;
}

static int lexists(const char* p) {
    struct stat st;
    return lstat(p, &st) == 0;
}

static int is_dot(const char* n) { return n[0] == '.' && (!n[1] || (n[1] == '.' && !n[2])); }

// Entry names of a folder, sorted the way the Windows listing the game was
// made on returns them (letter case ignored), so the first hit is the same
// on every run. false when the folder cannot be listed.
static bool list_names(const char* folder, std::vector<std::string>* out) {
    DIR* d = opendir(folder);
    if (!d) return false;
    while (struct dirent* e = readdir(d))
        if (!is_dot(e->d_name)) out->push_back(e->d_name);
    closedir(d);
    std::sort(out->begin(), out->end(), [](const std::string& a, const std::string& b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        return c ? c < 0 : a < b;
    });
    return true;
}

int import_find_name(const char* folder, const char* name, char* out, size_t size) {
    if (join(out, size, folder, name) == 0 && lexists(out)) return 1;
    std::vector<std::string> names;
    if (!list_names(folder, &names)) return 0;
    for (const std::string& n : names)
        if (!strcasecmp(n.c_str(), name)) return join(out, size, folder, n.c_str()) == 0;
    return 0;
}

static int lstat_is(const char* p, mode_t type) {
    struct stat st;
    return lstat(p, &st) == 0 && (st.st_mode & S_IFMT) == type;
}

int import_find_root(const char* folder, char* found, size_t size, int depth) {
    char exe[IMPORT_PATH_MAX];
    if (import_find_name(folder, "Quorb.exe", exe, sizeof exe) && lstat_is(exe, S_IFREG))
        return copy_str(found, size, folder) == 0;
    if (depth <= 0) return 0;
    std::vector<std::string> names;
    if (!list_names(folder, &names)) return 0;
    for (const std::string& n : names) {
        char sub[IMPORT_PATH_MAX];
        if (join(sub, sizeof sub, folder, n.c_str()) != 0) continue;
        if (!lstat_is(sub, S_IFDIR)) continue;  // links are not followed
        if (import_find_root(sub, found, size, depth - 1)) return 1;
    }
    return 0;
}

static int delete_rec(const char* path, int depth) {
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISDIR(st.st_mode)) return unlink(path) == 0 ? 0 : -1;  // a link goes, never its target
    if (depth > IMPORT_TREE_DEPTH) return -1;
    // A read-only folder (an old copy made elsewhere) could not be emptied.
    if ((st.st_mode & 0700) != 0700) chmod(path, (st.st_mode & 07777) | 0700);
    std::vector<std::string> names;
    list_names(path, &names);
    for (const std::string& n : names) {
        char sub[IMPORT_PATH_MAX];
        if (join(sub, sizeof sub, path, n.c_str()) == 0) delete_rec(sub, depth + 1);
    }
    return rmdir(path) == 0 || errno == ENOENT ? 0 : -1;
}

int import_delete_tree(const char* folder) { return delete_rec(folder, 0); }

// One regular file, contents and permission bits (owner read and write
// added, so the copy can be replaced later); 0 on any error or a cancel.
static int copy_file(const char* src, const char* dst) {
    int in = open(src, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        note_failure("", src);
        return 0;
    }
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) errno = EINVAL;  // swapped for something else since it was listed
        note_failure("", src);
        close(in);
        return 0;
    }
    mode_t mode = (st.st_mode & 0777) | 0600;
    int out = open(dst, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        note_failure("", dst);
        close(in);
        return 0;
    }
    int ok = 1;
    static thread_local char buf[1 << 16];
    for (;;) {
        ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            note_failure("", src);
            ok = 0;
            break;
        }
        if (r == 0) break;
        for (ssize_t done = 0; done < r;) {
            ssize_t w = write(out, buf + done, (size_t)(r - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (w == 0) errno = ENOSPC;
                note_failure("", dst);
                ok = 0;
                break;
            }
            done += w;
        }
        if (!ok || cancelled()) { ok = 0; break; }
    }
    close(in);
    if (ok && fchmod(out, mode) != 0) {
        note_failure("", dst);
        ok = 0;
    }
    if (ok) {
        struct timespec ts[2] = {st.st_atim, st.st_mtim};
        futimens(out, ts);
    }
    if (close(out) != 0 && ok) {
        note_failure("", dst);
        ok = 0;
    }
    return ok;
}

static int copy_rec(const char* src, const char* dst, int depth) {
    if (depth > IMPORT_TREE_DEPTH) {
        snprintf(g_reason, sizeof g_reason, "pastas aninhadas demais em %s", src);
        return 0;
    }
    if (mkdir(dst, 0755) != 0 && !(errno == EEXIST && lstat_is(dst, S_IFDIR))) {
        note_failure("", dst);
        return 0;
    }
    std::vector<std::string> names;
    if (!list_names(src, &names)) {
        note_failure("", src);
        return 0;
    }
    for (const std::string& n : names) {
        if (cancelled()) return 0;
        char s[IMPORT_PATH_MAX], d[IMPORT_PATH_MAX];
        if (join(s, sizeof s, src, n.c_str()) != 0 || join(d, sizeof d, dst, n.c_str()) != 0) {
            SDL_Log("launcher: caminho longo demais: %s/%s", src, n.c_str());
            snprintf(g_reason, sizeof g_reason, "caminho longo demais: %s/%s", src, n.c_str());
            return 0;
        }
        struct stat st;
        if (lstat(s, &st) != 0) {
            note_failure("", s);
            return 0;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!copy_rec(s, d, depth + 1)) return 0;
        } else if (S_ISREG(st.st_mode)) {
            int ok = copy_file(s, d);
            g_files++;
            char shown[IMPORT_NAME_MSG_MAX + 1];
            size_t k = utf8_cut(n.c_str(), IMPORT_NAME_MSG_MAX);
            memcpy(shown, n.c_str(), k);
            shown[k] = 0;
            import_set_msg(-1, "Copiando (%d): %s", g_files, shown);
            if (!ok) return 0;
            if (hook(IMPORT_STEP_FILE)) {
                note_failure("", d);
                return 0;
            }
        } else {
            // Links (a Wine prefix links to the whole disk), devices and pipes.
            SDL_Log("launcher: importação ignorou %s (não é arquivo nem pasta)", s);
        }
    }
    return 1;
}

int import_copy_tree(const char* src, const char* dst) { return copy_rec(src, dst, 0); }

// 1 when path lies in folder or is folder (both canonical already).
static int inside(const char* path, const char* folder) {
    size_t n = strlen(folder);
    if (n == 1 && folder[0] == '/') return 1;
    return !strncmp(path, folder, n) && (path[n] == 0 || path[n] == '/');
}

// ---------------------------------------------------------------- worker

// A run that ended between moving the old copy aside and deleting it left
// "Quorb.antigo": put it back when "Quorb" is missing, else it is a leftover.
static void recover_aside() {
    if (paths_restore_aside(g_port) || !lexists(g_old)) return;
    if (lexists(g_dst)) import_delete_tree(g_old);
}

// Whether the game found at root can run, looked at before anything is
// copied: its executable must be one the loader takes (the same checks, on
// a host buffer) and its data pack must read whole. 1, or 0 after refusing.
static int game_files_usable(const char* root, const char* pack) {
    char exe[IMPORT_PATH_MAX], why[256];
    if (!import_find_name(root, "Quorb.exe", exe, sizeof exe)) {
        refuse("Quorb.exe não encontrado na pasta escolhida", root);
        return 0;
    }
    if (loader_check(exe, why, sizeof why) != 0) {
        char msg[IMPORT_MSG_MAX];
        snprintf(msg, sizeof msg, "Quorb.exe recusado: o arquivo %s", why);
        refuse(msg, exe);
        return 0;
    }
    kpa_pack pk;
    int whole = kpa_open(&pk, pack) == 0 && kpa_whole(&pk);
    kpa_close(&pk);
    if (!whole) {
        refuse("Data\\Zevovuro.kpa recusado: o arquivo está danificado ou incompleto", pack);
        return 0;
    }
    return 1;
}

// Copies root into the staging folder and swaps it in for the old copy.
static void copy_and_swap(const char* root) {
    recover_aside();
    import_delete_tree(g_tmp);
    if (!import_copy_tree(root, g_tmp)) {
        import_delete_tree(g_tmp);
        if (cancelled()) cancelled_end();
        else failed("Erro ao copiar os arquivos");
        return;
    }
    // From here on the swap runs to its end: two renames and a delete, each
    // leaving a usable copy behind.
    int had_old = lexists(g_dst);
    if (had_old && (hook(IMPORT_STEP_ASIDE) || rename(g_dst, g_old) != 0)) {
        note_failure("renomear ", g_dst);
        import_delete_tree(g_tmp);
        failed("Erro ao finalizar a importação");
        return;
    }
    if (hook(IMPORT_STEP_PLACE) || rename(g_tmp, g_dst) != 0) {
        note_failure("renomear ", g_tmp);
        if (had_old && rename(g_old, g_dst) != 0) SDL_Log("launcher: cópia anterior ficou em %s", g_old);
        import_delete_tree(g_tmp);
        failed("Erro ao finalizar a importação");
        return;
    }
    if (had_old && import_delete_tree(g_old) != 0) SDL_Log("launcher: não apagou a cópia anterior %s", g_old);
    import_set_msg(IMPORT_DONE, "%d arquivos importados", g_files);
}

// The import of the folder g_src, refused before anything is written when
// the game is not there, cannot run, or holds the port folder.
static void import_folder() {
    char root[IMPORT_PATH_MAX], data[IMPORT_PATH_MAX], pack[IMPORT_PATH_MAX];
    if (!import_find_root(g_src, root, sizeof root, IMPORT_FIND_DEPTH)) {
        refuse("Quorb.exe não encontrado na pasta escolhida", g_src);
        return;
    }
    if (!import_find_name(root, "Data", data, sizeof data) || !lstat_is(data, S_IFDIR) ||
        !import_find_name(data, "Zevovuro.kpa", pack, sizeof pack) || !lstat_is(pack, S_IFREG)) {
        refuse("Pasta Data incompleta (falta Zevovuro.kpa)", root);
        return;
    }
    char rroot[PATH_MAX], rport[PATH_MAX];
    mkdir(g_port, 0755);
    if (!realpath(root, rroot) || !realpath(g_port, rport)) {
        refuse("Pasta inválida", strerror(errno));
        return;
    }
    if (inside(rport, rroot)) {
        // The staging folder would be copied into itself.
        refuse("Pasta inválida: ela contém a pasta do port", rroot);
        return;
    }
    char rtmp[PATH_MAX + 32], rold[PATH_MAX + 32];
    snprintf(rtmp, sizeof rtmp, "%s/Quorb.importando", rport);
    snprintf(rold, sizeof rold, "%s/Quorb.antigo", rport);
    if (inside(rroot, rtmp) || inside(rroot, rold)) refuse("Pasta inválida", rroot);
    else if (game_files_usable(root, pack)) copy_and_swap(root);
}

static int copy_thread(void*) {
    g_files = 0;
    g_reason[0] = 0;
    import_folder();
    SDL_AtomicSet(&g_done, 1);
    return 0;
}

// ---------------------------------------------------------------- start

// With the source folder in g_src: the port's folders, then the worker.
static void begin_copy() {
    SDL_Log("launcher: importando da pasta %s", g_src);
    // The game folder buffer must hold port/Quorb after the swap.
    const char* port = g_paths[PATH_PORT];
    if (!*port || strlen(port) + sizeof "/Quorb" > (size_t)PATHS_MAX || copy_str(g_port, sizeof g_port, port) ||
        join(g_dst, sizeof g_dst, port, "Quorb") || join(g_tmp, sizeof g_tmp, port, "Quorb.importando") ||
        join(g_old, sizeof g_old, port, "Quorb.antigo")) {
        refuse("Pasta inválida: caminho da pasta do port longo demais", port);
        return;
    }
    import_set_msg(IMPORT_COPYING, "Copiando arquivos...");
    SDL_AtomicSet(&g_done, 0);
    g_thread = SDL_CreateThread(copy_thread, "import", nullptr);
    if (!g_thread) refuse("Não foi possível iniciar a cópia", SDL_GetError());
}

static int chooser_spawn(const char* title);

void import_start(void*) {
    ensure_lock();
    if (import_busy()) return;  // one import at a time
    if (g_thread) {
        SDL_WaitThread(g_thread, nullptr);
        g_thread = nullptr;
    }
    SDL_AtomicSet(&g_cancel, 0);
    import_set_msg(IMPORT_CHOOSING, "Escolha a pasta do Quorb");

    const char* env = getenv("QUORB_IMPORT_FROM");
    if (env) {
        if (copy_str(g_src, sizeof g_src, env) != 0) {
            refuse("Pasta inválida", "QUORB_IMPORT_FROM longo demais");
            return;
        }
        begin_copy();
        return;
    }
    // The chooser's answer is taken by import_poll when it ends.
    int r = chooser_spawn(k_title);
    if (r == -1) refuse(k_no_chooser);
    else if (r < 0) refuse("Pasta inválida", "o seletor de pastas não abriu");
}

int port_after_import() {
    paths_use_imported();
    vfs_init(g_paths[PATH_GAME], g_paths[PATH_TEMP], g_paths[PATH_APPDATA]);
    char host[VFS_HOST_MAX];
    return vfs_resolve("C:\\QUORB\\Data\\Zevovuro.kpa", host, sizeof host) == 1;
}

// ---------------------------------------------------------------- folder chooser

// Full path of an executable named prog in one of PATH's folders.
static int find_on_path(const char* prog, char* out, size_t size) {
    const char* path = getenv("PATH");
    if (!path) path = "/usr/local/bin:/usr/bin:/bin";
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        if (dir.empty()) dir = ".";
        struct stat st;
        if (join(out, size, dir.c_str(), prog) == 0 && stat(out, &st) == 0 && S_ISREG(st.st_mode) &&
            access(out, X_OK) == 0)
            return 1;
        start = end + 1;
    }
    return 0;
}

// Starts the desktop's chooser (zenity, else kdialog) with an argument
// vector, no shell, stdin from /dev/null and stdout into a non-blocking
// pipe, as the leader of its own process group. 1 open, -1 no chooser
// installed, -2 it could not be started.
static int chooser_spawn(const char* title) {
    char prog[IMPORT_PATH_MAX];
    std::string title_arg = std::string("--title=") + title;
    const char* home = getenv("HOME");
    std::vector<const char*> argv;
    if (find_on_path("zenity", prog, sizeof prog)) {
        argv = {prog, "--file-selection", "--directory", title_arg.c_str()};
    } else if (find_on_path("kdialog", prog, sizeof prog)) {
        argv = {prog, "--title", title, "--getexistingdirectory", home && *home ? home : "."};
    } else {
        return -1;
    }
    argv.push_back(nullptr);

    int fd[2];
    if (pipe2(fd, O_CLOEXEC) != 0) return -2;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
    // Its own group, so closing it reaches whatever it started; the signals
    // SDL handles here are the defaults there.
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setsigdefault(&at, &defaults);
    posix_spawnattr_setpgroup(&at, 0);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int err = posix_spawn(&pid, prog, &fa, &at, (char* const*)argv.data(), environ);
    posix_spawnattr_destroy(&at);
    posix_spawn_file_actions_destroy(&fa);
    close(fd[1]);
    if (err != 0) {
        close(fd[0]);
        SDL_Log("launcher: não abriu o seletor de pastas %s (%s)", prog, strerror(err));
        return -2;
    }
    fcntl(fd[0], F_SETFL, fcntl(fd[0], F_GETFL) | O_NONBLOCK);
    g_chooser_pid = pid;
    g_chooser_fd = fd[0];
    g_chooser_out.clear();
    return 1;
}

// Whatever the chooser has written so far, without waiting.
static void chooser_read() {
    char buf[1024];
    for (;;) {
        ssize_t r = read(g_chooser_fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;
        if (g_chooser_out.size() < (size_t)IMPORT_PATH_MAX * 2) g_chooser_out.append(buf, (size_t)r);
    }
}

static void chooser_forget() {
    if (g_chooser_fd >= 0) close(g_chooser_fd);
    g_chooser_fd = -1;
    g_chooser_pid = 0;
    g_chooser_out.clear();
}

// Ends an open chooser (its whole group: SIGTERM, SIGKILL after a second)
// and reaps it; the import ends cancelled.
static void chooser_close() {
    if (g_chooser_pid <= 0) return;
    pid_t pid = g_chooser_pid;
    if (kill(-pid, SIGTERM) != 0) kill(pid, SIGTERM);
    int status = 0;
    pid_t w = 0;
    for (int i = 0; i < 100 && (w = waitpid(pid, &status, WNOHANG)) == 0; i++) SDL_Delay(10);
    if (w == 0) {
        if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    chooser_forget();
    SDL_Log("launcher: seletor de pastas fechado");
    cancelled_end();
}

void import_poll() {
    if (g_chooser_pid <= 0) return;
    chooser_read();
    int status = 0;
    pid_t w = waitpid(g_chooser_pid, &status, WNOHANG);
    if (w == 0 || (w < 0 && errno == EINTR)) return;  // still open
    if (w > 0) chooser_read();  // what it wrote before it ended
    std::string text = g_chooser_out;
    chooser_forget();
    if (w < 0 || !WIFEXITED(status)) {
        refuse("Pasta inválida", "o seletor de pastas terminou sem resposta");
        return;
    }
    if (WEXITSTATUS(status) == 1) {  // both choosers: the user cancelled
        cancelled_end();
        return;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (WEXITSTATUS(status) != 0 || text.empty() || text.find('\n') != std::string::npos ||
        text.find('\0') != std::string::npos || text.size() >= sizeof g_src) {
        char why[64];
        snprintf(why, sizeof why, "resposta do seletor de pastas inutilizável, código %d", WEXITSTATUS(status));
        refuse("Pasta inválida", why);
        return;
    }
    memcpy(g_src, text.c_str(), text.size() + 1);
    begin_copy();
}
