// Host files the program reads are outside input: a directory, FIFO, device
// or socket in the place of a file must neither block, nor be read without
// end, nor reach a library that trusts its size. Every reader opens its file
// here: only a regular file opens, and the open never waits on a FIFO.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The regular file at path opened for reading ("rb" or "r"); null (errno set)
// for anything else. *size, when given, receives the file's size.
FILE* hostfile_open(const char* path, const char* mode, uint64_t* size);
int hostfile_is_regular(const char* path);  // 1 when path names a regular file (links followed)
// The whole regular file of at most max bytes, in a malloc'd buffer of at
// least one byte; null when it does not open, is larger or cannot be read.
uint8_t* hostfile_load(const char* path, uint64_t max, size_t* size);
// The same for an open stream, from its current position to its end.
uint8_t* hostfile_read_all(FILE* f, uint64_t max, size_t* size);
