// Loader of the game executable: a 32-bit PE packed with UPX (NRV2B, 32-bit
// little-endian bit buffer, CALL/JMP filter 0x26). It does in the host what the
// unpack stub would do: unpack into guest memory, undo the filter, read the
// import block, find the original entry point. No stub code runs.
#pragma once
#include <cstdint>
#include <cstddef>

enum : int { LOADER_MAX_IMPORTS = 512, LOADER_MAX_SECTIONS = 16, LOADER_STUB_BYTES = 512,
             LOADER_DLL_CHARS = 32, LOADER_NAME_CHARS = 64, LOADER_HEADER_BYTES = 4096 };
enum : uint32_t { LOADER_MAX_OUT = 0x18F000u,
                  LOADER_MAX_FILE = 0x190000u };  // largest file read: the whole image region

struct loader_import { uint32_t slot; char dll[LOADER_DLL_CHARS]; char name[LOADER_NAME_CHARS]; };
struct loader_rec { uint32_t entry; int nimports; loader_import* imports; };

int loader_load(const char* host_path, loader_rec* rec);  // unpack into the image region, list imports; 0 or -1 (logged)
void loader_free(loader_rec* rec);                        // free the import table, clear the pointer; safe when failed
// Whether loader_load would take the file, decided by the same steps (the
// executable, the packed section and pack header, the unpacking into a host
// buffer, the stub, the filter and the import block) without touching guest
// memory or logging: 0, or -1 with why (as loader_error words it) in why.
int loader_check(const char* host_path, char* why, size_t size);
// Why the last loader_load failed on this thread, as the end of a sentence whose subject is the
// file ("não é um programa do Windows"); "" after a success.
const char* loader_error();
// NRV2B (le32) from src[start..src_len) into dst, at most LOADER_MAX_OUT bytes: bytes produced, or -1 on
// short input, output overflow or a match before the output start; *end_out = input offset past the stream.
long nrv2b_le32(const uint8_t* src, size_t src_len, size_t start, uint8_t* dst, size_t* end_out);
long nrv2b_le32_cap(const uint8_t* src, size_t src_len, size_t start, uint8_t* dst, size_t dst_cap,
                    size_t* end_out);  // the same with an output capacity of dst_cap bytes
