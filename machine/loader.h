// Loader of the game executable: a 32-bit PE packed with UPX (NRV2B, 32-bit
// little-endian bit buffer, CALL/JMP filter 0x26). It does in the host what the
// unpack stub would do: unpack into guest memory, undo the filter, read the
// import block, find the original entry point. No stub code runs.
#pragma once
#include <cstdint>
#include <cstddef>

enum : int { LOADER_MAX_IMPORTS = 512, LOADER_MAX_SECTIONS = 16 };
enum : uint32_t { LOADER_MAX_OUT = 0x18F000u };

struct loader_import { uint32_t slot; char dll[32]; char name[64]; };
struct loader_rec { uint32_t entry; int nimports; loader_import* imports; };

int loader_load(const char* host_path, loader_rec* rec);   // 0 or -1
void loader_free(loader_rec* rec);
// NRV2B (le32) decoder: bytes produced, or -1; *end_out = input offset past the stream.
long nrv2b_le32(const uint8_t* src, size_t src_len, size_t start, uint8_t* dst, size_t* end_out);
