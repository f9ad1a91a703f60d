// In-place zlib compression and uncompression of a Byte array, with the
// block lengths left in three module globals.
#include <SDL.h>
#include "game/common/gamedata.h"
#include "game/common/gk.h"
#include "game/datafiles/datafiles.h"
#include "platform/kpa.h"
#include "vbrt/safearray.h"
#include "vbrt/variant.h"

namespace {

// Double literals of the image that size the work buffer.
enum : uint32_t { LIT_GROWTH_FACTOR = 0x407AC0u, LIT_GROWTH_CONSTANT = 0x401740u };
enum : uint32_t {
    ZLIB_COMPRESS = 0x0040FC6Cu, ZLIB_UNCOMPRESS = 0x0040FCB0u, MOVE_MEMORY = 0x0040FC18u,  // Declare stubs
    Z_DATA_ERROR = (uint32_t)-3,
};

// S = CLng(L x F + L + K), in this order.
int32_t work_length(guest_cpu* cpu, int32_t l) {
    double s = (double)l * gk_lit_r8(LIT_GROWTH_FACTOR);
    s = s + (double)l;
    s = s + gk_lit_r8(LIT_GROWTH_CONSTANT);
    return gk_fpi4(cpu, s);
}

void redim_bytes(guest_cpu* cpu, const char* which, uint32_t var, int32_t upper) {
    gk_import(cpu, which, {GK_FADF_PLAIN, 1, var, VT_UI1, 1, (uint32_t)upper, 0});
}

int32_t ubound(guest_cpu* cpu, uint32_t var) { return (int32_t)gk_import(cpu, "__vbaUbound", {1, gk_dyn(var)}); }

// Element 0 of a Byte array (0 for an empty one), with the array locked into `lock`.
uint32_t lock_first(guest_cpu* cpu, uint32_t lock, uint32_t var) {
    gk_import(cpu, "__vbaAryLock", {lock, gk_dyn(var)});
    return gk_elem(gk_dyn(var), 0);
}

// The zlib call, the copy back into Data and the result (steps shared by both
// directions). `d` is the destination-length local.
uint32_t run(guest_cpu* cpu, const gk_frame& f, uint32_t data, uint32_t stub, int32_t in_len) {
    uint32_t work = f.at(0), d = f.at(4), lock_w = f.at(8), lock_d = f.at(12);
    uint32_t dst = lock_first(cpu, lock_w, work), src = lock_first(cpu, lock_d, data);
    uint32_t r = gk_declare(cpu, stub, {dst, d, src, (uint32_t)in_len});
    gk_import(cpu, "__vbaAryUnlock", {lock_d});
    gk_import(cpu, "__vbaAryUnlock", {lock_w});
    gm_wr32(gd::ZlibResult, r);
    redim_bytes(cpu, "__vbaRedimPreserve", data, gm_rdi32(d) - 1);
    dst = lock_first(cpu, lock_d, data);
    src = lock_first(cpu, lock_w, work);
    gk_declare(cpu, MOVE_MEMORY, {dst, src, gm_rd32(d)});
    gk_import(cpu, "__vbaAryUnlock", {lock_w});
    gk_import(cpu, "__vbaAryUnlock", {lock_d});
    return r;
}

}  // namespace

// (&Data()): Data becomes its zlib stream; UnpackedLength = the plain length,
// PackedLength = the stream's length on success.
void g_0057F6D0(guest_cpu* cpu) {
    gk_frame f(cpu, 16);  // +0 work buffer, +4 destination length, +8 and +12 lock temporaries
    uint32_t data = f.arg(0);
    gm_wr32(gd::UnpackedLength, (uint32_t)(ubound(cpu, data) + 1));
    int32_t l = ubound(cpu, data) + 1;
    int32_t s = work_length(cpu, l);
    redim_bytes(cpu, "__vbaRedim", f.at(0), s);
    gm_wr32(f.at(4), (uint32_t)s);
    run(cpu, f, data, ZLIB_COMPRESS, ubound(cpu, data) + 1);
    gk_import(cpu, "__vbaErase", {0, f.at(0)});
    if (gm_rd32(gd::ZlibResult) == 0) gm_wr32(gd::PackedLength, (uint32_t)(ubound(cpu, data) + 1));
    f.ret(1, gm_rd32(gd::ZlibResult));
}

// (&Data(), &plain length): Data becomes the plain bytes of its zlib stream;
// both lengths are 0 after a success. A plain length that no pack member or
// save slot can have is refused before any buffer is made: Data and the
// lengths stay as they are and the result is the zlib data error.
void g_0057F8A0(guest_cpu* cpu) {
    gk_frame f(cpu, 16);
    uint32_t data = f.arg(0);
    int32_t l = gm_rdi32(f.arg(1));
    int32_t s = l >= 0 && (uint32_t)l <= KPA_SIZE_MAX ? work_length(cpu, l) : -1;
    if (s < 0 || (uint32_t)s >= SA_MAX_BYTES) {
        SDL_Log("jogo: descompressão recusada: tamanho %d fora dos limites (de 0x%08x)", l, gm_rd32(f.entry));
        gm_wr32(gd::ZlibResult, Z_DATA_ERROR);
        f.ret(2, Z_DATA_ERROR);
        return;
    }
    redim_bytes(cpu, "__vbaRedim", f.at(0), s);
    gm_wr32(f.at(4), (uint32_t)s);
    uint32_t r = run(cpu, f, data, ZLIB_UNCOMPRESS, ubound(cpu, data) + 1);
    if (gm_rd32(gd::ZlibResult) == 0) {
        gm_wr32(gd::PackedLength, 0);
        gm_wr32(gd::UnpackedLength, 0);
    }
    gk_import(cpu, "__vbaAryDestruct", {0, f.at(0)});
    f.ret(2, r);
}
