// Shared set-up of the enemy-script tests: the image's constant pool with
// chosen values, an opcode table chosen per test, the no-script text,
// ScriptCode built from compact scripts as real SAFEARRAYs, Form1 with its
// Static block, the ships and their weapons, the object table, one running
// entity holding the interpreter's 19 arguments, and tracing doubles over the
// message list (slot 0x8C4) and the obstacle scan (slot 0x76C).
//
// Only the opcode numbers the interpreter's code compares with are fixed
// (1, 3, 11, 13, 14, 15, 16, 35, 36, 44); every other number reaches the body
// the test's table gives it, so no test relies on the game's numbering.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "kit/gameimg.h"
#include "game/common/gamedata.h"
#include "game/common/slots.h"

namespace sct {

// Body addresses of the interpreter (the game image's opcode table names them).
enum : uint32_t {
    B_NOP = 0x4ACDAEu, B_STEP = 0x4ACDBBu, B_SET_SPEED = 0x4ACE15u, B_GOTO = 0x4ADD00u, B_IF_COMPARE = 0x4AE010u,
    B_ELSE = 0x4AE589u, B_IF_OBSTACLE = 0x4AE79Du, B_FOR = 0x4B2108u, B_NEXT = 0x4B2BECu, B_IF_PART_GONE = 0x4B4282u,
    B_SET_POSITION = 0x4B462Au, B_MOVE = 0x4B4845u, B_WAIT = 0x4B52A2u,
    B_SET_PART_IMAGE = 0x4ACF17u, B_FIRE_GUN = 0x4AD20Fu, B_SET_VALUE = 0x4AD944u, B_SET_RANDOM = 0x4ADAFFu,
    B_SET_GLOBAL = 0x4AECBCu, B_GET_GLOBAL = 0x4AEF5Au, B_EFFECT_LAYER4 = 0x4AF1ACu, B_DIVIDE = 0x4AF544u,
    B_MULTIPLY = 0x4AF804u, B_HEADING = 0x4AFA96u, B_VECTOR_ANGLE = 0x4AFE02u, B_POOL_VALUE = 0x4B010Bu,
    B_POOL_STEPS = 0x4B036Au, B_QUEUE_ROTATING = 0x4B0752u, B_PART_LOOK = 0x4B0E05u, B_FLOOR = 0x4B1366u,
    B_PLAY_SOUND = 0x4B1540u, B_STOP_SOUND = 0x4B18D1u, B_HIT_TALLY = 0x4B1A61u, B_PARTICLE = 0x4B1B88u,
    B_RADIAL = 0x4B1E06u, B_DRIFTER = 0x4B2CDDu, B_MESSAGE = 0x4B3036u, B_START_EFFECT = 0x4B3163u,
    B_STORE_LENGTH = 0x4B3615u, B_TIME_SCALE = 0x4B39DFu, B_START_SCENE = 0x4B3B20u, B_TARGET_PLAYER = 0x4B40EDu,
    // The cases of the part look, in the order the image lays them out.
    B_LOOK_TINT4 = 0x4B11A0u, B_LOOK_TINT1 = 0x4B11EAu, B_LOOK_TINT2 = 0x4B1234u, B_LOOK_TINT3 = 0x4B127Eu,
    B_LOOK_ANGLE = 0x4B12C8u, PART_LOOK_CASES = 0x4B550Cu,
    INTERPRETER = 0x4ACC70u, OPERAND_VALUE = 0x4AC970u,
    OPCODE_TABLE = 0x4B5458u, NO_SCRIPT_TEXT = 0x410010u,
};
// The opcodes whose numbers the interpreter itself tests.
enum : int32_t {
    OP_MOVE_END = 1, OP_MOVE_ACCEL = 3, OP_LABEL = 11, OP_IF_A = 13, OP_ELSE = 14, OP_END_IF = 15, OP_IF_B = 16,
    OP_IF_C = 44, OP_FOR = 35, OP_NEXT = 36,
};
// The default table's other numbers (the tests' own choice).
enum : int32_t {
    OP_NOP = 0, OP_STEP = 2, OP_SPEED = 4, OP_GOTO = 5, OP_POSITION = 6, OP_WAIT = 7, OP_MOVE = 8,
};
// Operator codes of the comparison (the fixture's constants) and the chosen operand codes.
enum : int32_t { CMP_LT = -2, CMP_LE = -1, CMP_EQ = 0, CMP_GE = 1, CMP_GT = 2 };
const float C_VARS0 = 32755.0f, C_VARS7 = 32748.0f, C_CLOCK = 32756.0f, C_SPEED = 32757.0f, C_POS_Y = 32760.0f,
            C_POS_X = 32761.0f, C_SHIP_Y = 32762.0f, C_SHIP_X = 32763.0f, C_TAG = 32764.0f, C_BIRTH = 32765.0f,
            C_550 = 32766.0f, C_800 = 32767.0f, C_STRENGTH = 32768.0f, C_MINUS_H = 32769.0f, C_PARAMS0 = 32770.0f,
            C_PARAMS13 = 32783.0f, C_MINUS_W = 32784.0f, C_LAST_PLAYER = 32785.0f, C_SHIP_KIND = 32786.0f,
            C_THRESHOLD = 32748.0f, C_NO_MATCH = 32759.0f;
const char* const NO_SCRIPT = "No script";

// One instruction: its opcode and its operand slots (A[i], B[i]).
struct instr {
    int32_t op;
    std::vector<std::pair<float, float>> slots;
};
typedef std::vector<instr> script;

// The entity whose script runs: the interpreter's 19 arguments in guest memory.
struct entity {
    uint32_t base = 0;
    uint32_t vars = 0, params = 0;   // data of the Vars and Params arrays
    enum : uint32_t {
        CALLER_KIND = 0x00, OBJ_INDEX = 0x04, IP = 0x08, SCRIPT_NO = 0x0C, POS_X = 0x10, POS_Y = 0x14, VEL_X = 0x18,
        VEL_Y = 0x1C, WAIT = 0x20, VARS = 0x24, BOX_W = 0x28, BOX_H = 0x2C, SPEED = 0x30, TAG = 0x34, BIRTH = 0x38,
        STRENGTH = 0x3C, TARGET = 0x40, PARAMS = 0x44, RESULT = 0x48, SIZE = 0x4C,
    };
    uint32_t at(uint32_t off) const { return base + off; }
    float f(uint32_t off) const { return gm_rdf(base + off); }
    int32_t i(uint32_t off) const { return gm_rdi32(base + off); }
    void set_f(uint32_t off, float v) const { gm_wrf(base + off, v); }
    void set_i(uint32_t off, int32_t v) const { gm_wr32(base + off, (uint32_t)v); }
    int16_t result() const { return (int16_t)gm_rd16(base + RESULT); }
    float var(int k) const { return gm_rdf(vars + 4u * (uint32_t)k); }
    float param(int k) const { return gm_rdf(params + 4u * (uint32_t)k); }
};

// A Variant argument as a trace shows it: its type in hex and its value
// (an Integer, a Single, the address a by-reference Variant holds, or
// "missing").
std::string var_desc(uint32_t v);
// The Single's four bytes.
uint32_t float_bits(float v);
// The next Rnd of the run-time from the 24-bit state `seed` (the state is
// left advanced; tests seed it again before the run).
float rnd_after(uint32_t seed);

class ScriptTest : public ::testing::Test {
public:
    uint32_t me = 0, st = 0;
    entity e;
    std::vector<std::string>& trace = gi_trace();
    int16_t obstacle = 0;      // the obstacle scan's answer
    // The opcode table: opcode -> body (every entry not given leads to B_NOP).
    std::map<int32_t, uint32_t> table;

    void SetUp() override;
    // Writes the opcode table from `table`.
    void write_table();
    // ScriptCode from the scripts (script k at index k + code_lbound); the
    // instructions of script k start at index lbounds[k] (0 when not given).
    void scripts(const std::vector<script>& s, int32_t code_lbound = 0, std::vector<int32_t> lbounds = {});
    // One call of the interpreter for the entity; its Result.
    int16_t run();
    // The same with a different caller kind / object (part and projectile scripts).
    uint32_t player(int p) const { return gk_fixed_elem(me + me::Players, p); }
    uint32_t weapons(int p) const { return gk_fixed_elem(me + me::PlayerWeapons, p); }
    uint32_t object(int k) const { return gk_fixed_elem(gd::ObjectTable, k); }
    // Parts for object k: `count` zeroed records from index lbound (0 as the
    // game's ReDim gives; another one on purpose); their data.
    uint32_t parts(int k, uint32_t count, int32_t lbound = 0);
    float stf(uint32_t off) const { return gm_rdf(st + off); }
    int32_t sti(uint32_t off) const { return gm_rdi32(st + off); }
    // OperandValue of one code for the entity (through the translated procedure).
    float operand(float code);
    // The entity's own fields, each with a value no other field has: position (10.5, -20.25),
    // box 30 x 40, speed 2.5, tag 77, birth clock 1234, strength 55.5.
    void distinct_fields();
};

}  // namespace sct
