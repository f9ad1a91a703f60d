// Opening host files for reading, regular files only.
#include "machine/hostfile.h"
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens host files and loads them whole, testing the type on the open descriptor so that the file
// checked is the file read. hostfile_load chains hostfile_open and hostfile_read_all; the caller
// frees the buffer.
FILE* hostfile_open(const char* path, const char* mode, uint64_t* size) {
    if (!path || !mode) { errno = EINVAL; return nullptr; }
    // Non-blocking, so that a FIFO nobody writes to cannot hold the open.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    int ok = fstat(fd, &st) == 0;
    if (!ok || !S_ISREG(st.st_mode)) {
        // The reason is saved first because close may overwrite errno.
        int e = !ok ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = e;
        return nullptr;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    FILE* f = fdopen(fd, mode);
    // Until fdopen succeeds the descriptor is still ours to close; afterwards fclose on the stream
    // closes it.
    if (!f) { close(fd); return nullptr; }
    if (size) *size = (uint64_t)st.st_size;
    return f;
}

int hostfile_is_regular(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

uint8_t* hostfile_read_all(FILE* f, uint64_t max, size_t* size) {
    if (size) *size = 0;
    struct stat st;
    if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    long pos = ftell(f);
    if (pos < 0 || (uint64_t)pos > (uint64_t)st.st_size) return nullptr;
    // A 100-byte file at position 40 gives n = 60 and a 61-byte buffer.
    uint64_t n = (uint64_t)st.st_size - (uint64_t)pos;
    if (n > max || n > (uint64_t)SIZE_MAX - 1) return nullptr;
    uint8_t* buf = (uint8_t*)malloc((size_t)n + 1);
    if (!buf) return nullptr;
    // A file that shrank or grew since fstat is refused rather than half read.
    if (fread(buf, 1, (size_t)n, f) != (size_t)n || fgetc(f) != EOF) {
        free(buf);
        return nullptr;
    }
    // The extra zero byte is not counted in *size; with it an empty file still yields a non-null
    // buffer.
    buf[n] = 0;
    if (size) *size = (size_t)n;
    return buf;
}

uint8_t* hostfile_load(const char* path, uint64_t max, size_t* size) {
    if (size) *size = 0;
    uint64_t n = 0;
    FILE* f = hostfile_open(path, "rb", &n);
    if (!f) return nullptr;
    // An oversized file is refused before any read, with *size left at 0.
    uint8_t* buf = n <= max ? hostfile_read_all(f, max, size) : nullptr;
    fclose(f);
    return buf;
}
