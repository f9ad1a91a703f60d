// Builder of mini game images in guest memory: the project structures a
// compiled Visual Basic project leaves in its image (project header, object
// table, object descriptors, information blocks, method thunks, control
// descriptors with their event thunks, data descriptors with fixed-array
// templates), written at the game's fixed header address so that ThunRTMain,
// New and the control getters read them as they read the game's.
//
//   vbi_image im;
//   vbi_object& f = vbi_form(im, "Form1");
//   f.methods = {vbi_method{0x4A6000}, vbi_method{0x54F580, 4715}};
//   f.controls = {vbi_control{"Timer2", 3, 0x54F000}};
//   f.data_size = 0x200;
//   f.arrays = {vbi_array{0x100, 4, {{10, 0}}}};
//   vbi_layout lay = vbi_build(im);           // call after kit_machine()
//
// Test procedures are plain guest_fn registered with dispatch_register_guest;
// a procedure that takes Me and returns like the game's ("ret 4") ends with
// vbi_proc_return(cpu, 1, 0).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "machine/cpu.h"

struct vbi_method {
    uint32_t proc = 0;       // target procedure; 0 = a method-table entry without thunk
    int32_t adjust = 0xFFFF; // subtracted from the first argument by the thunk (0 = no adjust instruction)
    bool imm8 = false;       // encode the adjust as 83 /5 imm8 (adjust must fit in a signed byte)
    bool no_jump = false;    // a thunk without E9 (damage knob)
    uint32_t at = 0;         // where the thunk is written (0: the scratch area)
};

struct vbi_control {
    std::string name;
    int index = 1;
    uint32_t event_proc = 0;   // procedure of the first event (the Timer event of a timer); 0 none
    int32_t event_adjust = 4735;
    bool event_no_jump = false;   // an event thunk without E9 (damage knob)
};

struct vbi_array {
    uint16_t offset = 0;                              // of the array's descriptor in the data block
    uint32_t elem = 4;                                // element size
    std::vector<std::pair<uint32_t, int32_t>> dims;   // (count, lower bound) per dimension
    uint16_t features = 0x12;                         // static | fixed size
    uint16_t kind = 0x0005;                           // kind word of the offset pair
    bool far_pair = false;   // put the offset pair 8 bytes before the template (backward search)
};

struct vbi_data {
    bool present = false;
    uint16_t size = 0;              // data-block size stored in the descriptor
    std::vector<vbi_array> arrays;
    uint16_t force_len = 0;         // descriptor length to store instead of the real one (0 = real)
};

struct vbi_object {
    std::string name;
    bool form = true;
    uint32_t static_off = 0xFFFF;   // descriptor +0x24
    uint8_t extra_flags = 0;        // or'ed into the flags byte
    std::vector<vbi_method> methods;
    std::vector<vbi_control> controls;
    vbi_data data;                  // instance (form) or module data descriptor
    vbi_data statics;               // Static data descriptor
    uint32_t module_size = 0;       // > 0: a module data block of this size is reserved
    uint32_t static_block_size = 0; // > 0: the image provides a Static block of this size
    uint32_t module_at = 0;         // the module data block at this fixed address instead (module_size ignored)
    uint32_t info_at = 0;           // the information block at this fixed address (what New's descriptors name)
};

struct vbi_image {
    std::vector<vbi_object> objects;
    uint32_t submain = 0;
    uint32_t header = 0x409154;
    bool bad_magic = false;
};

struct vbi_obj_layout {
    uint32_t desc, info, name, instrec;   // instrec: the record whose +8 word receives the instance
    uint32_t data_desc, static_desc, module_data, static_block;
    std::vector<uint32_t> thunks;         // per method entry (0 for none)
    std::vector<uint32_t> event_thunks;   // per control
};

struct vbi_layout {
    uint32_t header, projinfo, objtab, descs;
    std::vector<vbi_obj_layout> objects;
};

vbi_object& vbi_form(vbi_image& im, const std::string& name);   // appends a form object
vbi_layout vbi_build(const vbi_image& im);                      // writes it all into guest memory

// Further image pieces, from the same scratch area of the image.
uint32_t vbi_alloc(uint32_t n);                               // zeroed bytes in the image scratch area
void vbi_reset();                                             // the scratch area from its start again (a fresh machine)
uint32_t vbi_cstr(const std::string& s);                      // NUL-terminated text in the image
uint32_t vbi_declare(const std::string& dll, const std::string& fn);  // Declare descriptor
uint32_t vbi_clsid_desc(uint32_t d1, uint16_t d2, uint16_t d3); // New descriptor naming a class id

// Return of a test procedure: removes the return address and `words` arguments, eax = v.
void vbi_proc_return(guest_cpu* cpu, int words, uint32_t v);
