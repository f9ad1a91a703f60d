// The toolkit of translated game code. Every translated procedure is
//
//   void g_XXXXXXXX(guest_cpu* cpu) { ... }
//
// and reaches everything it calls through the helpers below, which push the
// arguments and a return address on the guest stack and go through
// dispatch_call, so host replacements and test doubles registered over a
// procedure are always reached. See docs/game-code.md for the rules.
//
// Argument lists are in declaration order (the first argument ends up lowest
// on the stack, right above the return address). Every call helper restores
// esp to its value before the pushes, whatever the callee removed, so one
// helper serves stdcall and caller-cleaned functions alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include "machine/cpu.h"
#include "machine/dispatch.h"
#include "machine/gmem.h"
#include "machine/hostfn.h"
#include "machine/imports.h"
#include "game/common/slots.h"
#include "vbrt/vbnum.h"

enum : uint32_t {
    GK_RET = GM_FAKE_RET,            // return address pushed by the call helpers unless one is given
    GK_E_NOTHING = 0x800A005Bu,      // the status of a method call on Nothing (run-time error 91)
    GK_TRUE = 0xFFFFu,               // VB True as an Integer cell or a Boolean result holds it
    GK_FALSE = 0u,                   // and False
    GK_LOG_SITES_MAX = 64,           // "fora dos limites" lines in all
};
// Interface arguments of the HRESULT checks (descriptor addresses in the game image).
enum : uint32_t {
    GK_IFACE_FORM1 = 0x40D9D0u,        // Form1's own methods
    GK_IFACE_FORM = 0x40D9A0u,         // the built-in members of a form (Caption, Show, ScaleWidth ...)
    GK_IFACE_GLOBAL = 0x40E98Cu,       // VB.Global
    GK_IFACE_APP = 0x40E9ACu,          // App
    GK_IFACE_TIMER = 0x41205Cu,        // a Timer control
    GK_IFACE_PICTUREBOX = 0x410110u,   // a PictureBox control
    GK_IFACE_SETUPFORM = 0x4139E4u,    // the options window
    GK_IFACE_SETUPFORM_OWN = 0x413A14u,  // the options window's own procedures
    GK_IFACE_INDICATOR = 0x42A7D0u,    // a switch indicator of the options window
    GK_IFACE_IMAGE = 0x41C0F8u,        // an Image control
    GK_IFACE_DDSURFACE7 = 0x40E34Cu,   // DirectDrawSurface7
    GK_IFACE_D3DDEVICE7 = 0x4108A4u,   // Direct3DDevice7
    GK_IFACE_DIRECTX7 = 0x410884u,     // DirectX7
    GK_IFACE_DIRECTINPUT = 0x42A774u,  // DirectInput
    GK_IFACE_DIDEVICE = 0x40F818u,     // DirectInputDevice
    GK_IFACE_DIENUMDEVICES = 0x41D3E8u,  // DirectInputEnumDevices
    GK_IFACE_DIDEVINSTANCE = 0x41DD84u,  // DirectInputDeviceInstance
    GK_IFACE_DIEFFECT = 0x40F828u,     // DirectInputEffect
    GK_IFACE_DIENUMEFFECTS = 0x420578u,  // DirectInputEnumEffects
    GK_IFACE_DIRECTDRAW7 = 0x410120u,  // DirectDraw7
    GK_IFACE_DDCLIPPER = 0x4117E0u,    // DirectDrawClipper
    GK_IFACE_D3D7 = 0x4117D0u,         // Direct3D7
    GK_IFACE_D3DENUMDEVICES = 0x411A6Cu,  // Direct3DEnumDevices
    GK_IFACE_KEYRELAYFORM = 0x4107ECu, // the built-in members of the key-relay form
    GK_IFACE_DIRECTSOUND = 0x410910u,  // DirectSound
    GK_IFACE_DSBUFFER = 0x4108ECu,     // DirectSoundBuffer
    GK_IFACE_ERROBJECT = 0x40FD88u,    // the Err object
    GK_IFACE_SCREEN = 0x411544u,       // the Screen object
    GK_IFACE_DRIVELIST = 0x411B04u,    // Form1's drive-list control
    GK_IFACE_FILELIST = 0x414248u,     // Form1's file-list control
    GK_IFACE_ERRORFORM = 0x42A348u,    // the error window (ErrorForm)
    GK_IFACE_LABEL = 0x42A404u,        // a caption label of the error and options windows
    GK_IFACE_TEXTBOX = 0x42A454u,      // the error window's detailed-text box
    GK_IFACE_BUTTON = 0x42A474u,       // the error window's button
    GK_IFACE_DRAWNCONTROL = 0x42A9E8u, // the drawn user control
    GK_IFACE_THUNKCLASSA = 0x42AC30u,  // ThunkClassA (the window helper)
    GK_IFACE_COLLECTION = 0x42AF08u,   // a VB Collection (Item 0x1C, Add 0x20, Count 0x24, Remove 0x28)
    GK_IFACE_THUNKCLASSB = 0x418020u,  // ThunkClassB (the window subclasser)
    GK_IFACE_AMBIENT = 0x419AECu,      // a user control's ambient-properties object
    GK_IFACE_PROPERTYBAG = 0x419524u,  // a user control's property bag
    GK_IFACE_SUBCLASSCALLBACK = 0x41A858u,  // the drawn control's callback for its container's messages
    GK_IFACE_WINDOWCALLBACK = 0x419CD8u,    // the drawn control's callback for its own windows' messages
};
// Members of the run-time's built-in objects (offsets in their vtables).
enum : uint32_t {
    GK_GLOBAL_UNLOAD = 0x10u, GK_GLOBAL_APP = 0x14u,
    GK_APP_PATH = 0x50u, GK_APP_EXENAME = 0x58u, GK_APP_PREVINSTANCE = 0x68u,
    GK_APP_MAJOR = 0xB8u, GK_APP_MINOR = 0xC0u, GK_APP_REVISION = 0xC8u, GK_APP_TITLE = 0xF8u,
    GK_APP_HINSTANCE = 0x100u,
    GK_COLLECTION_ITEM = 0x1Cu, GK_COLLECTION_ADD = 0x20u, GK_COLLECTION_COUNT = 0x24u, GK_COLLECTION_REMOVE = 0x28u,
    // A user control's built-in members (on Me; GK_UC_PARENT and GK_UC_SIZE on the object at Me+0x10),
    // its ambient object's run-mode flag and the property bag's two members.
    GK_UC_AMBIENT = 0x2B0u, GK_UC_PROPERTYCHANGED = 0x390u, GK_UC_HDC = 0xD8u,
    GK_UC_PARENT = 0x198u, GK_UC_SIZE = 0x398u, GK_AMBIENT_USERMODE = 0x3Cu,
    GK_BAG_READ = 0x1Cu, GK_BAG_WRITE = 0x20u,
    GK_FORM_CAPTION = 0x54u, GK_FORM_SCALEWIDTH = 0x100u, GK_FORM_SCALEHEIGHT = 0x108u,
    GK_FORM_HEIGHT = 0x8Cu,            // Height put (Single, twips)
    GK_FORM_SHOW = 0x2B0u, GK_FORM_2B4 = 0x2B4u,
    GK_FORM_CONTROL = 0x2F8u,          // getter of the form's control i at GK_FORM_CONTROL + 4 i
    GK_CTL_CAPTION_GET = 0x50u, GK_CTL_CAPTION = 0x54u,  // a label's or button's Caption get (&String) and put (String)
    GK_CTL_ENABLED = 0x5Cu, GK_CTL_WIDTH = 0x84u, GK_CTL_HEIGHT = 0x8Cu,
};
// Members of the DirectX objects (offsets in their vtables).
enum : uint32_t {
    GK_DX7_TICKCOUNT = 0xB0u,                                       // DirectX7.TickCount (&ms)
    GK_DX7_CREATED3DTLVERTEX = 0xDCu,  // DirectX7 (sx, sy, sz, rhw, colour, specular, tu, tv, &D3DTLVERTEX)
    GK_DDSURFACE7_GETDC = 0x68u, GK_DDSURFACE7_RELEASEDC = 0xB0u,   // DirectDrawSurface7 (&hdc), (hdc)
    GK_DDSURFACE7_BLT = 0x18u,       // (&dest RECT, source, &source RECT, flags, &result)
    GK_DDSURFACE7_BLTFAST = 0x20u,   // (x, y, source, &source RECT, flags, &result)
    GK_DDBLT_WAIT = 0x1000000u, GK_DDBLTFAST_WAIT = 0x10u,          // the flags the game passes to them
    GK_DDSURFACE7_BLTCOLORFILL = 0x1Cu,  // (&RECT, value, &result)
    GK_DDSURFACE7_BLTFX = 0x24u,     // (&dest RECT, source, &source RECT, flags, &DDBLTFX, &result)
    GK_DDSURFACE7_FLIP = 0x4Cu,      // (target override, flags)
    // Direct3DDevice7: the two no-argument members around a scene, DrawPrimitive (type, format, &vertices,
    // count, flags), SetRenderState (state, value), SetRenderTarget (surface), SetTexture (stage,
    // surface), SetTextureStageState (stage, type, value).
    GK_D3DDEVICE7_BEGINSCENE = 0x18u, GK_D3DDEVICE7_DRAWPRIMITIVE = 0x38u, GK_D3DDEVICE7_ENDSCENE = 0x40u,
    GK_D3DDEVICE7_SETRENDERSTATE = 0x98u, GK_D3DDEVICE7_SETRENDERTARGET = 0x9Cu, GK_D3DDEVICE7_SETTEXTURE = 0xA0u,
    GK_D3DDEVICE7_SETTEXTURESTAGESTATE = 0xA4u,
    GK_DSBUFFER_SETVOLUME = 0x50u,   // DirectSoundBuffer (volume in hundredths of a decibel)
};

// ---- arguments and returns -------------------------------------------------
// At entry [esp] is the return address and argument n is the word at esp + 4 + 4n
// (ARG/ARGI/ARGF/ARGD and RET/RET_FP of machine/hostfn.h). A procedure that
// reserves guest stack space reads its arguments through its gk_frame instead.

static inline void gk_push(guest_cpu* cpu, uint32_t v) { cpu->esp -= 4; gm_wr32(cpu->esp, v); }

// Singles and Doubles by value. A Single argument is one word with the
// Single's bits: gk_r4_arg(x) in an argument list, ARGF(n) or f.argf(n) in
// the callee. A Double is two words, low word first: GK_R8_ARG(x) expands to
// both, and ARGD(n) or f.argd(n) reads argument words n and n + 1.
static inline uint32_t gk_r4_arg(float v) { uint32_t u; __builtin_memcpy(&u, &v, 4); return u; }
static inline float gk_arg_r4(uint32_t w) { float v; __builtin_memcpy(&v, &w, 4); return v; }
static inline uint32_t gk_r8_lo(double v) { uint64_t u; __builtin_memcpy(&u, &v, 8); return (uint32_t)u; }
static inline uint32_t gk_r8_hi(double v) { uint64_t u; __builtin_memcpy(&u, &v, 8); return (uint32_t)(u >> 32); }
static inline double gk_arg_r8(uint32_t lo, uint32_t hi) {
    uint64_t u = ((uint64_t)hi << 32) | lo;
    double v;
    __builtin_memcpy(&v, &u, 8);
    return v;
}
#define GK_R8_ARG(x) gk_r8_lo(x), gk_r8_hi(x)

// ---- calls -----------------------------------------------------------------
// The argument-count check of test builds: when set, it runs after every call
// the helpers below make, with esp as the callee left it and the value that
// removing exactly the pushed arguments leaves (the tests' kit decides which
// targets must meet it: translated procedures and doubles, not the
// caller-cleaned run-time functions). Null in the program.
typedef void (*gk_esp_check_fn)(guest_cpu* cpu, uint32_t target, uint32_t esp_expected);
extern gk_esp_check_fn g_gk_esp_check;
// One call of a guest address (a translated procedure, an import-jump stub, a
// host thunk or a Declare stub) with the given return address; eax comes back.
static inline uint32_t gk_call_r(guest_cpu* cpu, uint32_t target, uint32_t ret, std::initializer_list<uint32_t> args) {
    uint32_t esp0 = cpu->esp;
    const uint32_t* a = args.begin();
    for (size_t i = args.size(); i-- > 0;) gk_push(cpu, a[i]);
    gk_push(cpu, ret);
    dispatch_call(cpu, target);
    if (__builtin_expect(g_gk_esp_check != nullptr, 0)) g_gk_esp_check(cpu, target, esp0);
    cpu->esp = esp0;
    return cpu->eax;
}
static inline uint32_t gk_call(guest_cpu* cpu, uint32_t target, std::initializer_list<uint32_t> args) {
    return gk_call_r(cpu, target, GK_RET, args);
}
// A call whose result comes back on the x87 stack: the value, popped.
static inline double gk_call_fp(guest_cpu* cpu, uint32_t target, std::initializer_list<uint32_t> args) {
    gk_call_r(cpu, target, GK_RET, args);
    return fpu_pop(cpu);
}

// Run-time import by name, "#ordinal" or "DLL!name": its slot is looked up once
// per call site (the key must be a string literal) and called through. A name
// the image does not import stops the run with its name.
uint32_t gk_import_slot(guest_cpu* cpu, const char* key);   // slot address; fatal when absent
static inline uint32_t gk_import_target(guest_cpu* cpu, const char* key) { return gm_rd32(gk_import_slot(cpu, key)); }
static inline uint32_t gk_import(guest_cpu* cpu, const char* key, std::initializer_list<uint32_t> args) {
    return gk_call(cpu, gk_import_target(cpu, key), args);
}
// The same for an import slot whose address is fixed by the image.
static inline uint32_t gk_slot(guest_cpu* cpu, uint32_t slot, std::initializer_list<uint32_t> args) {
    return gk_call(cpu, gm_rd32(slot), args);
}
// Run-time functions that take ecx and edx (__vbaFreeStr, __vbaStrMove, __vbaVarMove, ...).
static inline uint32_t gk_import_cd(guest_cpu* cpu, const char* key, uint32_t ecx, uint32_t edx,
                                    std::initializer_list<uint32_t> args = {}) {
    cpu->ecx = ecx;
    cpu->edx = edx;
    return gk_import(cpu, key, args);
}
static inline double gk_import_fp(guest_cpu* cpu, const char* key, std::initializer_list<uint32_t> args) {
    gk_import(cpu, key, args);
    return fpu_pop(cpu);
}

// A declared DLL function through its Declare stub, followed by
// __vbaSetSystemError as after every Declare call; eax of the function.
uint32_t gk_declare(guest_cpu* cpu, uint32_t stub, std::initializer_list<uint32_t> args);

// A method call as the game makes it: the arguments, then the object, then a
// call through the word at (vtable + slot); a negative status goes to
// __vbaHresultCheckObj(status, obj, iface, slot). obj 0 (Nothing) sets
// run-time error 91, logs one line and returns GK_E_NOTHING without calling.
uint32_t gk_nothing(guest_cpu* cpu, uint32_t slot, uint32_t iface);  // the Nothing path (out of line)
void gk_hresult_check(guest_cpu* cpu, uint32_t hr, uint32_t obj, uint32_t iface, uint32_t slot);
static inline uint32_t gk_method_r(guest_cpu* cpu, uint32_t obj, uint32_t slot, uint32_t ret,
                                   std::initializer_list<uint32_t> args, uint32_t iface) {
    if (__builtin_expect(obj == 0, 0)) return gk_nothing(cpu, slot, iface);
    uint32_t esp0 = cpu->esp;
    const uint32_t* a = args.begin();
    for (size_t i = args.size(); i-- > 0;) gk_push(cpu, a[i]);
    gk_push(cpu, obj);
    gk_push(cpu, ret);
    uint32_t target = gm_rd32(gm_rd32(obj) + slot);
    dispatch_call(cpu, target);
    if (__builtin_expect(g_gk_esp_check != nullptr, 0)) g_gk_esp_check(cpu, target, esp0);
    cpu->esp = esp0;
    uint32_t hr = cpu->eax;
    if (__builtin_expect((int32_t)hr < 0, 0)) gk_hresult_check(cpu, hr, obj, iface, slot);
    return hr;
}
static inline uint32_t gk_method(guest_cpu* cpu, uint32_t obj, uint32_t slot, std::initializer_list<uint32_t> args,
                                 uint32_t iface) {
    return gk_method_r(cpu, obj, slot, GK_RET, args, iface);
}
// A Form1 method: the interface argument is Form1's.
static inline uint32_t gk_form1(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args) {
    return gk_method_r(cpu, me, slot, GK_RET, args, GK_IFACE_FORM1);
}

// A method whose status the game does not look at (a private procedure of
// the object's own class, called through its vtable): no HRESULT check.
static inline uint32_t gk_method_nocheck(guest_cpu* cpu, uint32_t me, uint32_t slot,
                                         std::initializer_list<uint32_t> args) {
    uint32_t esp0 = cpu->esp;
    const uint32_t* a = args.begin();
    for (size_t i = args.size(); i-- > 0;) gk_push(cpu, a[i]);
    gk_push(cpu, me);
    gk_push(cpu, GK_RET);
    uint32_t target = gm_rd32(gm_rd32(me) + slot);
    dispatch_call(cpu, target);
    if (__builtin_expect(g_gk_esp_check != nullptr, 0)) g_gk_esp_check(cpu, target, esp0);
    cpu->esp = esp0;
    return cpu->eax;
}
// A private Form1 method: called through its vtable slot like the others, but
// the game makes no HRESULT check after it (its status is not looked at).
static inline uint32_t gk_form1_private(guest_cpu* cpu, uint32_t me, uint32_t slot,
                                        std::initializer_list<uint32_t> args) {
    return gk_method_nocheck(cpu, me, slot, args);
}

// Form1 functions: the value comes back through the hidden result address
// after the last argument. These helpers keep the result cell in a guest
// frame of their own (zeroed: a String cell 0, a Variant Empty), append its
// address to the arguments and read the value back. The String is the
// caller's to free; the Variant is moved into `dest` (16 bytes, its old value
// not freed: pass a cleared Variant).
int32_t gk_form1_i16(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args);
int32_t gk_form1_i32(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args);
float gk_form1_r4(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args);
double gk_form1_r8(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args);
uint32_t gk_form1_str(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args);
void gk_form1_var(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args, uint32_t dest);
// The same with the result cell the caller names (a Static cell, a field).
uint32_t gk_form1_into(guest_cpu* cpu, uint32_t me, uint32_t slot, std::initializer_list<uint32_t> args, uint32_t cell);

// ---- guest stack frame -------------------------------------------------------
// Reserves zeroed guest stack space for locals (by-reference temporaries,
// Variants, RECTs ...) and gives it back on every exit path. ret() returns from
// the procedure: esp back to the entry value, then the return address and
// `words` argument words removed, eax set.
struct gk_frame {
    guest_cpu* cpu;
    uint32_t entry;  // esp at entry: [entry] = return address
    uint32_t base;   // lowest address of the reserved space
    gk_frame(guest_cpu* c, uint32_t bytes) : cpu(c), entry(c->esp) {
        uint32_t n = (bytes + 3u) & ~3u;
        c->esp -= n;
        base = c->esp;
        if (n) gmem_fill(base, 0, n, "gk_frame");
    }
    ~gk_frame() { if (cpu) cpu->esp = entry; }
    gk_frame(const gk_frame&) = delete;
    gk_frame& operator=(const gk_frame&) = delete;
    uint32_t arg(int n) const { return gm_rd32(entry + 4u + 4u * (uint32_t)n); }
    int32_t argi(int n) const { return (int32_t)arg(n); }
    float argf(int n) const { return gk_arg_r4(arg(n)); }                 // a Single by value
    double argd(int n) const { return gk_arg_r8(arg(n), arg(n + 1)); }    // a Double by value (words n, n + 1)
    uint32_t at(uint32_t off) const { return base + off; }
    void ret(int words, uint32_t v) { cpu->esp = entry; hf_ret(cpu, words, v); cpu = nullptr; }
    void ret_fp(int words, double v) { cpu->esp = entry; hf_ret_fp(cpu, words, v); cpu = nullptr; }
};

// ---- literals of the game image ------------------------------------------------
// The literal-read check of test builds: when set, it is told of every read
// of the image's literals through the helpers below (the address, the bytes
// read, the kind: 's' a text, 'f' a Single, 'd' a Double, 'u' a word, 'j' a
// jump-table entry, 'b' an index byte), so that a test image can fail a read
// of an address it never wrote. Null in the program.
typedef void (*gk_lit_check_fn)(uint32_t addr, uint32_t bytes, char kind);
extern gk_lit_check_fn g_gk_lit_check;
static inline void gk_lit_seen(uint32_t addr, uint32_t bytes, char kind) {
    if (__builtin_expect(g_gk_lit_check != nullptr, 0)) g_gk_lit_check(addr, bytes, kind);
}
// BSTR literals are stored BSTR-shaped (length word before the text): the
// address itself is the string, to be copied before it is changed or kept.
static inline uint32_t gk_lit_bstr(uint32_t addr) { gk_lit_seen(addr, 0, 's'); return addr; }
uint32_t gk_lit_bstr_dup(uint32_t addr);                           // a new BSTR with the literal's text
static inline float gk_lit_r4(uint32_t addr) { gk_lit_seen(addr, 4, 'f'); return gm_rdf(addr); }
static inline double gk_lit_r8(uint32_t addr) { gk_lit_seen(addr, 8, 'd'); return gm_rdd(addr); }
static inline uint32_t gk_lit_u32(uint32_t addr) { gk_lit_seen(addr, 4, 'u'); return gm_rd32(addr); }
// Entry i of a jump table of 32-bit code addresses (the caller checks i against
// the table's case count, as the game's bound test does).
static inline uint32_t gk_lit_jump(uint32_t table, uint32_t i) {
    gk_lit_seen(table + 4u * i, 4, 'j');
    return gm_rd32(table + 4u * i);
}
// Entry i of a byte index table in front of a jump table.
static inline uint32_t gk_lit_jump8(uint32_t index_table, uint32_t table, uint32_t i) {
    gk_lit_seen(index_table + i, 1, 'b');
    return gk_lit_jump(table, gm_rd8(index_table + i));
}

// ---- arrays ----------------------------------------------------------------
// Element address of a one- or two-dimensional SAFEARRAY honouring its lower
// bounds, 0 when out of range or without data. The checked forms log one line
// per call site (a static gk_site) the first time an index misses: data-file
// indices reach guest arrays only through them; the caller then reads the
// neutral value and writes nothing.
struct gk_site { const char* name; int logged; };
// Every site (and the Nothing-call lines) may log again: for a fresh machine in tests.
void gk_logs_reset();
// True the first time a site asks since the last reset (and marks it), for a
// site that words its one line itself: `if (gk_site_once(&s)) SDL_Log(...)`.
int gk_site_once(gk_site* site);
// One dimension read straight from the descriptor (cDims +0, cbElements +4,
// pvData +12, the bound {count, lower bound} at +16): the scans and updates
// that look elements up per frame stay off the general path.
static inline uint32_t gk_elem(uint32_t sa, int32_t i) {
    if (!sa || gm_rd16(sa) != 1) return 0;
    const uint32_t data = gm_rd32(sa + 12u), cb = gm_rd32(sa + 4u);
    const int64_t rel = (int64_t)i - (int64_t)gm_rdi32(sa + 20u);
    if (!data || rel < 0 || (uint64_t)rel >= gm_rd32(sa + 16u)) return 0;
    const uint64_t a = (uint64_t)data + (uint64_t)rel * cb;
    return a + cb > 0x100000000ull ? 0u : (uint32_t)a;
}
uint32_t gk_elem2(uint32_t sa, int32_t i, int32_t j);   // i: dimension 1, j: dimension 2
uint32_t gk_elem_miss(uint32_t sa, int32_t i, gk_site* site);   // logs the site's miss once; 0
static inline uint32_t gk_elem_checked(uint32_t sa, int32_t i, gk_site* site) {
    const uint32_t a = gk_elem(sa, i);
    return a ? a : gk_elem_miss(sa, i, site);
}
uint32_t gk_elem2_checked(uint32_t sa, int32_t i, int32_t j, gk_site* site);
// Reads and writes through the checked accessor: neutral value / no write out of range.
static inline int32_t gk_rdi16_checked(uint32_t sa, int32_t i, gk_site* s, int32_t neutral = 0) {
    uint32_t a = gk_elem_checked(sa, i, s);
    return a ? gm_rdi16(a) : neutral;
}
static inline int32_t gk_rdi32_checked(uint32_t sa, int32_t i, gk_site* s, int32_t neutral = 0) {
    uint32_t a = gk_elem_checked(sa, i, s);
    return a ? gm_rdi32(a) : neutral;
}
static inline float gk_rdf_checked(uint32_t sa, int32_t i, gk_site* s, float neutral = 0.0f) {
    uint32_t a = gk_elem_checked(sa, i, s);
    return a ? gm_rdf(a) : neutral;
}
static inline void gk_wr16_checked(uint32_t sa, int32_t i, gk_site* s, uint16_t v) {
    uint32_t a = gk_elem_checked(sa, i, s);
    if (a) gm_wr16(a, v);
}
static inline void gk_wr32_checked(uint32_t sa, int32_t i, gk_site* s, uint32_t v) {
    uint32_t a = gk_elem_checked(sa, i, s);
    if (a) gm_wr32(a, v);
}
// A dynamic array variable holds the descriptor's address. A fixed array (of a
// module or of Form1) is named by its descriptor's data-pointer word: the
// inline descriptor starts 12 bytes below it.
static inline uint32_t gk_dyn(uint32_t var) { return gm_rd32(var); }
static inline uint32_t gk_fixed_sa(uint32_t named) { return named - 12u; }
// Element i of the fixed array named by `named` (0 when outside).
static inline uint32_t gk_fixed_elem(uint32_t named, int32_t i) { return gk_elem(gk_fixed_sa(named), i); }
// Indices that callers pass in (sprite, object, slot and pool indices a
// procedure receives as arguments) follow the rule of data-file indices: the
// element is looked up once through a site named after the procedure; out of
// range every read gives the neutral value, every write is dropped, and the
// site logs one line. gk_index(sa, i, &site) gives the element; its
// accessors take the field offset.
struct gk_ref {
    uint32_t a;  // element address, 0 when outside
    bool ok() const { return a != 0; }
    int32_t rdi32(uint32_t off, int32_t neutral = 0) const { return a ? gm_rdi32(a + off) : neutral; }
    uint32_t rd32(uint32_t off, uint32_t neutral = 0) const { return a ? gm_rd32(a + off) : neutral; }
    int32_t rdi16(uint32_t off, int32_t neutral = 0) const { return a ? gm_rdi16(a + off) : neutral; }
    float rdf(uint32_t off, float neutral = 0.0f) const { return a ? gm_rdf(a + off) : neutral; }
    double rdd(uint32_t off, double neutral = 0.0) const { return a ? gm_rdd(a + off) : neutral; }
    void wr32(uint32_t off, uint32_t v) const { if (a) gm_wr32(a + off, v); }
    void wr16(uint32_t off, uint16_t v) const { if (a) gm_wr16(a + off, v); }
    void wrf(uint32_t off, float v) const { if (a) gm_wrf(a + off, v); }
    void wrd(uint32_t off, double v) const { if (a) gm_wrd(a + off, v); }
};
static inline gk_ref gk_index(uint32_t sa, int32_t i, gk_site* site) { return gk_ref{gk_elem_checked(sa, i, site)}; }
static inline gk_ref gk_index2(uint32_t sa, int32_t i, int32_t j, gk_site* site) {
    return gk_ref{gk_elem2_checked(sa, i, j, site)};
}

// A temporary array over memory the caller owns (a fixed array inside a
// record, passed ByRef as an array): a one-dimensional descriptor of `count`
// elements of `cb` bytes at `data` with lower bound `lbound`, written at `at`
// (GK_TEMP_ARRAY_BYTES of a gk_frame), followed by the array variable that
// holds it. Returns the variable's address, what a ByRef array argument
// takes. The descriptor is fixed-size: Erase or ReDim never free the record's
// memory.
enum : uint32_t { GK_TEMP_ARRAY_BYTES = 28u };
uint32_t gk_temp_array(uint32_t at, uint32_t data, uint32_t cb, uint32_t count, int32_t lbound = 0);

// Feature words the game passes to __vbaRedim: a plain array, an array of Strings.
enum : uint32_t { GK_FADF_PLAIN = 0x0080u, GK_FADF_STRINGS = 0x0180u };

// ---- numbers -----------------------------------------------------------------
// CLng as __vbaFpI4 computes it under the current x87 rounding (ties to even at
// start): the rounded value, or 0x80000000 out of range or for NaN.
static inline int32_t gk_fpi4(const guest_cpu* cpu, double x) { return (int32_t)vb_fp_i4(x, vb_round_mode(cpu->fcw)); }
// CByte as __vbaFpUI1 rounds; outside 0..255 it is the run-time's own overflow stop.
static inline uint8_t gk_fpui1(guest_cpu* cpu, double x) {
    uint8_t v;
    if (vb_to_ui1(x, vb_round_mode(cpu->fcw), &v)) return v;
    fpu_push(cpu, x);
    return (uint8_t)gk_import(cpu, "__vbaFpUI1", {});
}
// CInt's rounding for a value known to fit (ties to even).
static inline double gk_round(const guest_cpu* cpu, double x) { return vb_round(x, vb_round_mode(cpu->fcw)); }
// A double rounded to Single, as a store to a Single cell does.
static inline float gk_r4(double x) { return (float)x; }
// 32-bit wrapping integer arithmetic (the build passes -fwrapv).
static inline int32_t gk_add32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
// Integer division and Mod as the game's idiv computes them (truncation
// toward zero; Mod takes the dividend's sign). A zero divisor or the one
// overflow (the smallest value divided by -1) goes to rt_div_error with
// `where` (the procedure's address), never a host fault; 0 comes back when
// the run goes on. The 16-bit forms are those of Integer operands.
int32_t gk_idiv(guest_cpu* cpu, int32_t a, int32_t b, uint32_t where);
int32_t gk_imod(guest_cpu* cpu, int32_t a, int32_t b, uint32_t where);
int16_t gk_idiv16(guest_cpu* cpu, int16_t a, int16_t b, uint32_t where);
int16_t gk_imod16(guest_cpu* cpu, int16_t a, int16_t b, uint32_t where);
// Floating comparisons as the game's x87 code makes them (fcom, fnstsw, test
// ah): an unordered result (a NaN on either side) counts as less and as
// equal, and fails greater and greater-or-equal; so not-equal fails it too.
static inline bool gk_lt(double a, double b) { return !(a >= b); }
static inline bool gk_le(double a, double b) { return !(a > b); }
static inline bool gk_eq(double a, double b) { return !(a < b) && !(a > b); }
static inline bool gk_gt(double a, double b) { return a > b; }
static inline bool gk_ge(double a, double b) { return a >= b; }
static inline bool gk_ne(double a, double b) { return !gk_eq(a, b); }
// VB Booleans: True is -1.
static inline int16_t gk_bool(int truth) { return truth ? (int16_t)-1 : (int16_t)0; }
static inline int gk_is_true16(uint32_t addr) { return gm_rd16(addr) != 0; }

// ---- For loops over counters in guest memory -----------------------------------
// VB's For over a counter the game keeps in guest memory (LoopI, LoopJ,
// LoopK, Static cells): the bounds and the step are evaluated once, the
// counter is written with the first value, and every test and every step
// reads the counter from memory again (callees share it and may change it).
// The test is counter <= last for a step >= 0, counter >= last otherwise.
// A step that leaves the counter's range (past 2147483647 for a Long, 32767
// for an Integer, or below their smallest value) is the run-time's overflow,
// error 6: the run ends there, as the game's checked add makes it; outside a
// run the loop simply ends. So a loop up to the largest value ends too.
//
//   for (gk_for l(me + me::LoopI, 0, last); l.test(); l.next()) { ... l.i() ... }
void gk_for_overflow(uint32_t counter);   // the run-time's overflow stop of a For step
template <int W>
struct gk_for_t {
    uint32_t cell;
    int32_t last, step;
    bool overflowed = false;
    gk_for_t(uint32_t counter, int32_t first, int32_t last_, int32_t step_ = 1)
        : cell(counter), last(last_), step(step_) { put(first); }
    int32_t i() const { return W == 2 ? (int32_t)gm_rdi16(cell) : gm_rdi32(cell); }
    bool test() const { return !overflowed && (step >= 0 ? i() <= last : i() >= last); }
    void next() {
        const int64_t v = (int64_t)i() + step;
        const int64_t lo = W == 2 ? INT16_MIN : INT32_MIN, hi = W == 2 ? INT16_MAX : INT32_MAX;
        if (__builtin_expect(v < lo || v > hi, 0)) {
            overflowed = true;
            gk_for_overflow(cell);
            return;
        }
        put((int32_t)v);
    }
    void put(int32_t v) const { if (W == 2) gm_wr16(cell, (uint16_t)v); else gm_wr32(cell, (uint32_t)v); }
};
typedef gk_for_t<4> gk_for;     // a Long counter
typedef gk_for_t<2> gk_for16;   // an Integer counter

// ---- Select Case and jump-table bodies over several files ----------------------
// A procedure whose Select Case or jump table has many bodies keeps its
// locals in a context record of its own (Ctx) and its bodies in a table of
// {guest address of the body, body}; each body may live in its own file
// (declared in the folder's internal header) and returns how the procedure
// goes on (the procedure's own continuation codes). gk_case_run runs the body
// of a target read from the image's table; a target the table does not know
// goes to dispatch_call (which reports an address without code) and gives
// `unknown`.
template <class Ctx>
struct gk_case {
    uint32_t addr;
    int (*body)(guest_cpu* cpu, Ctx* ctx);
};
template <class Ctx, size_t N>
int gk_case_run(guest_cpu* cpu, const gk_case<Ctx> (&table)[N], uint32_t target, Ctx* ctx, int unknown) {
    for (size_t k = 0; k < N; k++)
        if (table[k].addr == target) return table[k].body(cpu, ctx);
    gk_call(cpu, target, {});
    return unknown;
}

// ---- strings and Variants ----------------------------------------------------
// A String variable takes a new BSTR: the old one is freed unless it is the
// same (as __vbaStrMove does).
void gk_str_put(uint32_t var, uint32_t bstr);
// The characters of a BSTR (code units) and its length; null/0 for 0.
const uint16_t* gk_units(uint32_t bstr, uint32_t* len);
// A new BSTR of units [from, from + n) of b (clipped to its length).
uint32_t gk_substr(uint32_t b, uint32_t from, uint32_t n);
// Left$, Right$ and Mid$ with the run-time's semantics: counts and lengths
// are unsigned (a negative count reaches to the end of the string); Mid$
// with a start below 1 is the run-time's fatal error; GK_MID_ALL is an
// omitted length. New BSTRs.
enum : uint32_t { GK_MID_ALL = 0x7FFFFFFFu };
uint32_t gk_left(uint32_t b, uint32_t count);
uint32_t gk_right(uint32_t b, uint32_t count);
uint32_t gk_mid(guest_cpu* cpu, uint32_t b, int32_t start, uint32_t len = GK_MID_ALL);
// a & b as a new BSTR; a is freed (the chains of & the game builds).
uint32_t gk_cat_free(uint32_t a, uint32_t b);
// Text equality of two BSTRs (binary comparison; 0 and "" are equal).
int gk_str_eq(uint32_t a, uint32_t b);
// Trim$: a new BSTR without the spaces at both ends of b.
uint32_t gk_trim(uint32_t b);
// A whole number as text (CStr of a Long: no leading space); a new BSTR.
uint32_t gk_int_text(int32_t v);

// ---- object variables -----------------------------------------------------------
// Set var = obj through the run-time: __vbaObjSet (no AddRef; the old object
// released) and __vbaObjSetAddref (AddRef of obj, the old object released).
static inline void gk_obj_set(guest_cpu* cpu, uint32_t var, uint32_t obj) { gk_import(cpu, "__vbaObjSet", {var, obj}); }
static inline void gk_obj_set_addref(guest_cpu* cpu, uint32_t var, uint32_t obj) {
    gk_import(cpu, "__vbaObjSetAddref", {var, obj});
}
// Set var = Nothing, releasing what it held (__vbaFreeObj; nothing is called when it is Nothing).
static inline void gk_obj_free(guest_cpu* cpu, uint32_t var) {
    if (gm_rd32(var)) gk_import_cd(cpu, "__vbaFreeObj", var, 0);
}
// An auto-created (As New) object variable: __vbaNew2 of the class descriptor
// while it is Nothing, then its object.
static inline uint32_t gk_auto_new(guest_cpu* cpu, uint32_t var, uint32_t class_desc) {
    if (gm_rd32(var) == 0) gk_import(cpu, "__vbaNew2", {class_desc, var});
    return gm_rd32(var);
}
// The VB Global object (made first when it is Nothing, as before every use).
uint32_t gk_global(guest_cpu* cpu);
// App into the object variable at var (Global's App member); returns it.
uint32_t gk_app(guest_cpu* cpu, uint32_t var);
// Control `index` of a form into the object variable at var (the old object
// released); the getter hands out a reference of its own. Returns it.
uint32_t gk_form_control(guest_cpu* cpu, uint32_t form, uint32_t index, uint32_t var);

// ---- the Err object ---------------------------------------------------------------
// Err.Number, Err.Description (a new BSTR) and Err.Clear as the game reaches
// them: rtcErrObj, then the member, then the temporary reference released.
int32_t gk_err_number(guest_cpu* cpu);
uint32_t gk_err_description(guest_cpu* cpu);
void gk_err_clear(guest_cpu* cpu);

// ---- the game log ------------------------------------------------------------------
// One line of the game log through the game's own procedure; the text stays the caller's.
void gk_log(guest_cpu* cpu, uint32_t text);
// Whether the game log is on (gd::LogEnabled), as the game tests before it builds a line.
int gk_log_on();
// One line a & b of the game log (a and b stay the caller's).
void gk_log_cat(guest_cpu* cpu, uint32_t a, uint32_t b);

// ---- event handlers and Static blocks -----------------------------------------
// An event handler's first argument with the event-sink flag (bit 0) removed,
// and the flag itself.
static inline uint32_t gk_event_me(uint32_t h) { return h & ~1u; }
static inline uint32_t gk_event_flag(uint32_t h) { return h & 1u; }
// The address of Form1's Static block (the word at Me + 0x1288); Static cells
// are read and written there at every use.
static inline uint32_t gk_form1_statics(uint32_t me_) { return gm_rd32(me_ + 0x1288u); }
