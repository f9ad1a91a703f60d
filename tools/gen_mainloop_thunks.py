#!/usr/bin/env python3
"""Writes game/mainloop/thunks.cpp and thunks.h: the 299 method thunks of the
game's seven objects (one g_XXXXXXXX definition each, so the registration list
picks them up), the thunk table they run from, and every object's vtable
layout; and game/common/slots.h: one constant per vtable slot, named after the
procedure the slot leads to (Form1's 0x864 is f1::g_00506270).

Run:    python3 tools/gen_mainloop_thunks.py           (from any folder)
Check:  python3 tools/gen_mainloop_thunks.py --check   (exit 1 when a written file differs)
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

def h(s):
    return [int(x, 16) for x in s.split()]

FORM1 = h("""004A5D50 004A5E20 004A6370 004A6A90 004A6D50 004A6F10 004A6FA0 004A7070 004A7170 004A8250 004A88E0
004A8AE0 004A8BB0 004A9FA0 004AA010 004AA0D0 004AA6A0 004AA830 004AA8F0 004AAFE0 004AC700 004AC810 004AC970
004ACC70 004B5520 004B5850 004C3E10 004C5EE0 004C64B0 004C6A60 004C7010 004C72C0 004D0720 004D08D0 004D09C0
004D0A40 004D0AB0 004D0B40 004D0C00 004D0CD0 004D0D80 004D1190 004D13C0 004D16E0 004D1840 004D1910 004D36D0
004D37C0 004DD0F0 004DD3D0 004DD5F0 004DFE20 004E09B0 004E0ED0 004E2C20 004E9D50 004E9DF0 004E9E90 004E9F70
004EA200 004EA360 004EA610 004EA7E0 004EA920 004EABE0 004EB7E0 004EDAE0 004EDF80 004EE2E0 004EEAA0 004EEF50
004EF130 004EF1D0 004EF360 004EF710 004F04F0 004F2390 004F3700 004F5EA0 004F5F60 004F7290 004FBB20 004FCB10
004FE710 004FEBC0 004FEE90 005027B0 00504BA0 00504E80 00505770 00505950 005060E0 00506270 005063A0 005064E0
005065F0 00506EA0 005071C0 005072D0 00507780 005078D0 00507DB0 00509110 0050A620 0050B0D0 0050B710 0050C790
0050C9F0 0050D230 0050D490 0050F360 0050F430 0050F670 0050F750 0050F930 0050FA00 0050FB90 0050FCC0 00510070
005101E0 00510E10 00513940 0051DC00 0051DF40 0051EA00 0051F0B0 0051F8E0 0051FAA0 005202B0 00520360 00520C30
00520F50 00521790 00524610 005294A0 00529550 00529600 005296B0 00529870 005299B0 00529BC0 00529FD0 0052A230
00533150 00533390 005353A0 00535B70 00536030 00536110 00536970 00537150 00538260 00538CF0 0053D170 00540970
00541010 00545C70 00546C30 00549260 005492E0 00549B10 00549F20 0054A8D0 0054A9A0 0054D3F0 0054E1F0 0054E270
0054E430 0054F580 0054FB70 0054FCD0 0054FE40 0054FEF0 0054FFB0 00550060 00550110 005501C0 00550280 00550340
00550410 005504B0 00550560 00550610 005506C0 00550790 00550830 00550A20 00551930 00552FB0 00553730 005566C0
00558500 00558890 00559400 00559530 00559630 0056A200""")
# The private procedures, in thunk order. The text-list drawer 0x558500 is
# private (slot 0xA0C) and the sprite-menu drawer 0x558890 public (slot 0x9D4),
# as the code of both and their callers use them.
FORM1_PRIVATE = h("004D0720 004D0AB0 004D0CD0 00536030 00536110 0054E1F0 0054E430 0054F580 0054FB70 0054FCD0 00558500 0056A200")
FORM1_EVENTS = {0x0054E1F0: 4715, 0x0054E270: 4715, 0x0054F580: 4715, 0x0054FB70: 4715, 0x0054FCD0: 4715,
                0x0054E430: 4719, 0x0056A200: 4735}

CLASSB = h("00584680 005848C0 00584950 005849E0 00584A70 00584B00 00584C30 00584CF0 00584E20 00584ED0 00584F90 00585070 005850A0 005850E0")
CLASSA = h("00583520 00583780 005839E0 00583B30 00583BD0 00583C60 00583D30 00583DF0 00583FD0 005842D0 00584440 00584500 005845E0 00584610 00584650")
DRAWN = h("""0057FCA0 0057FD10 0057FDA0 0057FE40 0057FEB0 0057FF20 00580070 005800E0 00580230 005802A0 005803D0 00580440
00580570 005805E0 00580710 00580780 005808B0 00580920 00580A50 00580AC0 00580C00 00580C70 00580DC0 00580E60 00580F20
005812A0 00581C60 00581D00 00581DE0 00582260 005822D0 005824A0 00582540 00582800 00582910 00582A50 00582B40 00582CE0
00582D60 00583320 005833A0 00583450 00583480""")
SETUP = h("""0057A560 0057AA70 0057C0E0 0057C310 0057C9D0 0057CA50 0057CBB0 0057CC20 0057CCA0 0057CD40 0057CDE0 0057CE80
0057CF10 0057CFB0 0057D040 0057D0E0 0057D180 0057D220 0057D2C0 0057D390 0057D4C0 0057D560 0057D600 0057D6A0 0057D740""")
SETUP_IMM = [119] + [0xFFFF] + [119] * 6 + [75] * 3 + [79, 103, 83, 95, 91, 71, 115, 107, 99, 67, 63, 63, 63, 87]
KEYRELAY = h("0057FA40 0057FAC0 0057FBA0")
ERRORFORM = h("00575D50 00575F40")

FF = 0xFFFF
# name, kind, first thunk, procedures, immediates
blocks = [
    ("KeyRelayForm", "form", 0x00409428, KEYRELAY, [51, 51, 51]),
    ("ThunkClassB", "class", 0x004096E0, CLASSB, [355, 355] + [FF] * 12),
    ("ThunkClassA", "class", 0x0040989C, CLASSA, [247, 247] + [FF] * 13),
    ("ErrorForm", "form", 0x0040A278, ERRORFORM, [71, 51]),
    ("DrawnControl", "control", 0x0040A5B8, DRAWN, [FF] * 23 + [179] * 6 + [187] * 2 + [195] + [FF] * 11),
    ("SetupForm", "form", 0x0040B0B4, SETUP, SETUP_IMM),
    ("Form1", "form", 0x0040B98E, FORM1, [FORM1_EVENTS.get(p, FF) for p in FORM1]),
]

assert sum(len(b[3]) for b in blocks) == 299
for b in blocks:
    assert len(b[3]) == len(b[4]), b[0]
    assert b[3] == sorted(b[3]), b[0]

# Vtable layouts: (object, byte offset, procedure)
slots = []
pub = [p for p in FORM1 if p not in FORM1_PRIVATE]
assert len(pub) == 185
for i, p in enumerate(pub + FORM1_PRIVATE):
    slots.append(("Form1", 0x700 + 4 * i, p))
ranges = [(0x700, 0x004A5D50, 32), (0x780, 0x004D08D0, 3), (0x78C, 0x004D0B40, 2), (0x794, 0x004D0D80, 107),
          (0x940, 0x00536970, 16), (0x980, 0x0054E270, 1), (0x984, 0x0054FE40, 20), (0x9D4, 0x00558890, 1), (0x9D8, 0x00559400, 3),
          (0x9E4, 0x004D0720, 1), (0x9E8, 0x004D0AB0, 1), (0x9EC, 0x004D0CD0, 1), (0x9F0, 0x00536030, 2),
          (0x9F8, 0x0054E1F0, 1), (0x9FC, 0x0054E430, 4), (0xA0C, 0x00558500, 1), (0xA10, 0x0056A200, 1)]
f1 = {o: p for (_, o, p) in slots}
for off, first, n in ranges:
    k = FORM1.index(first)
    for j in range(n):
        assert f1[off + 4 * j] == FORM1[k + j], hex(off + 4 * j)
assert f1[0x980] == 0x0054E270 and f1[0x950] == 0x0053D170 and f1[0x97C] == 0x0054D3F0 and f1[0xA00] == 0x0054F580
assert f1[0x714] == 0x004A6F10 and f1[0x9C4] == 0x00551930 and f1[0x9E0] == 0x00559630 and f1[0x90C] == 0x005294A0
slots.append(("SetupForm", 0x6F8, 0x0057AA70))
for i, p in enumerate([p for p in SETUP if p != 0x0057AA70]):
    slots.append(("SetupForm", 0x6FC + 4 * i, p))
for i, p in enumerate(KEYRELAY):
    slots.append(("KeyRelayForm", 0x6F8 + 4 * i, p))
for i, p in enumerate(ERRORFORM):
    slots.append(("ErrorForm", 0x6F8 + 4 * i, p))
# Publics in thunk order, then the private procedures with the two class
# events among them in their own thunk place (after the publics).
for i, p in enumerate(CLASSA[2:10] + CLASSA[:2] + CLASSA[10:]):
    slots.append(("ThunkClassA", 0x1C + 4 * i, p))
for i, p in enumerate(CLASSB[2:7] + CLASSB[:2] + CLASSB[7:]):
    slots.append(("ThunkClassB", 0x1C + 4 * i, p))
for i, p in enumerate(DRAWN[:23] + DRAWN[32:] + DRAWN[23:32]):
    slots.append(("DrawnControl", 4 * i, p))  # relative to ML_DRAWN_BASE
assert dict((o, p) for (n, o, p) in slots if n == "ThunkClassA")[0x3C] == 0x00583520
assert dict((o, p) for (n, o, p) in slots if n == "ThunkClassA")[0x44] == 0x00584440
assert dict((o, p) for (n, o, p) in slots if n == "ThunkClassB")[0x30] == 0x00584680
assert dict((o, p) for (n, o, p) in slots if n == "ThunkClassB")[0x38] == 0x00584CF0
assert dict((o, p) for (n, o, p) in slots if n == "DrawnControl")[0x88] == 0x00580E60
assert dict((o, p) for (n, o, p) in slots if n == "SetupForm")[0x758] == 0x0057D740

objs = [b[0] for b in blocks]
out = []
w = out.append
w("// Generated by tools/gen_mainloop_thunks.py; edit the script, not this file.")
w("//")
w("// The method thunks of the game's objects and every object's vtable layout.")
w("// A thunk subtracts its immediate from the object argument at [esp + 4] and")
w("// runs its procedure on the stack as the caller left it; the vtable slots")
w("// lead straight to the procedures with the object unchanged.")
w('#include "game/mainloop/mainloop_internal.h"')
w('#include "game/common/gk.h"')
w("")
w("const ml_object_info g_ml_objects[ML_OBJECT_COUNT] = {")
for b in blocks:
    w('    {"%s", "%s", 0x%08Xu, %d},' % (b[0], b[1], b[2], len(b[3])))
w("};")
w("")
w("const ml_thunk g_ml_thunks[ML_THUNK_COUNT] = {")
for bi, b in enumerate(blocks):
    for i, (p, imm) in enumerate(zip(b[3], b[4])):
        w("    {0x%08Xu, 0x%08Xu, %du, %d}," % (b[2] + 13 * i, p, imm, bi))
w("};")
w("")
w("const ml_slot g_ml_slots[ML_VTABLE_SLOTS] = {")
for (n, o, p) in slots:
    w("    {%d, 0x%03Xu, 0x%08Xu}," % (objs.index(n), o, p))
w("};")
w("")
idx = 0
for b in blocks:
    w("// %s" % b[0])
    for i in range(len(b[3])):
        w("void g_%08X(guest_cpu* cpu) { ml_thunk_run(cpu, &g_ml_thunks[%d]); }" % (b[2] + 13 * i, idx))
        idx += 1
    w("")
decl = ["// Generated by tools/gen_mainloop_thunks.py; edit the script, not this file.",
        "// The 299 method thunks, in address order per object.", "#pragma once",
        '#include "machine/cpu.h"', ""]
for b in blocks:
    decl.append("// %s: %d thunks" % (b[0], len(b[3])))
    for i in range(len(b[3])):
        decl.append("void g_%08X(guest_cpu* cpu);" % (b[2] + 13 * i))

# game/common/slots.h: one constant per slot of every object, named after its
# procedure, so that every call of a procedure is found by its address.
NAMESPACES = [("Form1", "f1"), ("SetupForm", "setupf"), ("KeyRelayForm", "keyrf"), ("ErrorForm", "errf"),
              ("ThunkClassA", "clsa"), ("ThunkClassB", "clsb"), ("DrawnControl", "drawnc")]
assert sorted(n for n, _ in NAMESPACES) == sorted(objs)
sl = ["// Generated by tools/gen_mainloop_thunks.py; edit the script, not this file.",
      "//",
      "// One constant per vtable slot of the game's seven objects, named after the",
      "// procedure the slot leads to: gk_form1(cpu, me, f1::g_00506270, {...}) calls",
      "// Form1's slot 0x864. A call keeps the slot its caller's code uses; this is",
      "// the map by which the vtables are filled.",
      "#pragma once",
      "#include <cstdint>",
      ""]
notes = {"Form1": "Form1: 0x700 to 0x9E0 the public procedures, 0x9E4 to 0xA10 the private ones",
         "SetupForm": "SetupForm (the options window): 0x6F8 its public procedure, then its event handlers",
         "KeyRelayForm": "KeyRelayForm: its three event handlers",
         "ErrorForm": "ErrorForm: its two procedures",
         "ThunkClassA": "ThunkClassA: the publics from 0x1C, then Class_Initialize and Class_Terminate, then the private procedures",
         "ThunkClassB": "ThunkClassB: the publics from 0x1C, then Class_Initialize and Class_Terminate, then the private procedures",
         "DrawnControl": "DrawnControl: its own procedures from 0x7E0 (after the UserControl members), then its event handlers"}
DRAWN_BASE = 0x7E0  # ML_DRAWN_BASE: the routing table keeps the control's slots relative to it
for n, ns in NAMESPACES:
    rows = sorted((o + (DRAWN_BASE if n == "DrawnControl" else 0), p) for (m, o, p) in slots if m == n)
    sl.append("// %s" % notes[n])
    sl.append("namespace %s {" % ns)
    sl.append("enum : uint32_t {")
    for o, p in rows:
        sl.append("    g_%08X = 0x%03Xu," % (p, o))
    sl.append("};")
    sl.append("}  // namespace %s" % ns)
    sl.append("")

files = {
    "game/mainloop/thunks.h": "\n".join(decl) + "\n",
    "game/mainloop/thunks.cpp": "\n".join(out),
    "game/common/slots.h": "\n".join(sl),
}
if "--check" in sys.argv[1:]:
    stale = []
    for rel, text in sorted(files.items()):
        try:
            cur = open(os.path.join(ROOT, rel)).read()
        except OSError:
            cur = None
        if cur != text:
            stale.append(rel)
    for rel in stale:
        sys.stderr.write("%s differs from what tools/gen_mainloop_thunks.py writes: run it\n" % rel)
    sys.exit(1 if stale else 0)
for rel, text in sorted(files.items()):
    open(os.path.join(ROOT, rel), "w").write(text)
sys.stderr.write("thunks: %d, slots: %d\n" % (idx, len(slots)))
print("ML_THUNK_COUNT %d ML_VTABLE_SLOTS %d" % (idx, len(slots)))
