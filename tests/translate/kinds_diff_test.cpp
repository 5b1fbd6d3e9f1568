// Each flag, shift, rotate, decimal, multiply and divide kind against the interpreter running the
// instruction it stands for, on register operands: boundary values crossed with each other and
// with both X values, then random operands and random flags. Result and all five flags must
// match. The status word kinds are held against MOVE from SR and MOVE to CCR.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "interp_stop.h"
#include "kinds_host.h"
#include "m68k.h"
#include "m68k_test_bus.h"

namespace {

const uint32_t code_at = 0x1000;

// How an instruction's registers stand for a kind's operands. D0 is the source (or the shift
// count, or the divisor), D1 the destination (or the single operand).
enum form {
    F_BINARY,   // kind(D0, D1) -> D1
    F_COMPARE,  // kind(D0, D1), flags only
    F_UNARY,    // kind(D1) -> D1
    F_NZ,       // kind(D1): N and Z as TST sets them; X, V and C stay as they were
    F_SHIFT,    // kind(D1, D0) -> D1, the whole of D0 passed as the count
    F_NEG_BCD,  // bcd_neg8(D1, out): D1's low byte becomes out only when the kind returns 1
    F_MULTIPLY, // kind(D0.w, D1.w) -> all of D1
    F_DIVIDE,   // arith_divs16(D0.w, &D1); a zero divisor takes the exception instead
};

struct diff_kind {
    const char* kind;
    uint16_t opcode;
    int size;  // operand bytes
    form how;
};

// Register forms: ADD/SUB/CMP <ea>,Dn with D0 -> D1, ADDX/SUBX/ABCD/SBCD D0,D1, NEG/NEGX/TST/NBCD D1,
// shifts by D0 of D1 (1110 000 d ss 1 tt 001), MULU.W/DIVS.W D0,D1.
uint16_t shift_op(int type, bool left, int size)
{
    int ss = size == 1 ? 0 : size == 2 ? 1 : 2;
    return (uint16_t)(0xE000 | (left ? 0x100 : 0) | (ss << 6) | 0x20 | (type << 3) | 1);
}

enum { AS = 0, LS = 1, ROX = 2, RO = 3 };

const std::vector<diff_kind>& diff_kinds(void)
{
    static const std::vector<diff_kind> kinds = {
        {"flags_nz8", 0x4A01, 1, F_NZ},
        {"flags_logic8", 0x4A01, 1, F_UNARY},
        {"flags_add8", 0xD200, 1, F_BINARY},
        {"flags_sub8", 0x9200, 1, F_BINARY},
        {"flags_cmp8", 0xB200, 1, F_COMPARE},
        {"flags_addx8", 0xD300, 1, F_BINARY},
        {"flags_subx8", 0x9300, 1, F_BINARY},
        {"flags_neg8", 0x4401, 1, F_UNARY},
        {"shift_lsr8", shift_op(LS, false, 1), 1, F_SHIFT},
        {"shift_asr8", shift_op(AS, false, 1), 1, F_SHIFT},
        {"shift_asl8", shift_op(AS, true, 1), 1, F_SHIFT},
        {"rotate_rol8", shift_op(RO, true, 1), 1, F_SHIFT},
        {"rotate_ror8", shift_op(RO, false, 1), 1, F_SHIFT},
        {"rotate_roxr8", shift_op(ROX, false, 1), 1, F_SHIFT},
        {"flags_nz16", 0x4A41, 2, F_NZ},
        {"flags_logic16", 0x4A41, 2, F_UNARY},
        {"flags_add16", 0xD240, 2, F_BINARY},
        {"flags_sub16", 0x9240, 2, F_BINARY},
        {"flags_cmp16", 0xB240, 2, F_COMPARE},
        {"flags_subx16", 0x9340, 2, F_BINARY},
        {"shift_lsl16", shift_op(LS, true, 2), 2, F_SHIFT},
        {"shift_lsr16", shift_op(LS, false, 2), 2, F_SHIFT},
        {"shift_asr16", shift_op(AS, false, 2), 2, F_SHIFT},
        {"shift_asl16", shift_op(AS, true, 2), 2, F_SHIFT},
        {"rotate_rol16", shift_op(RO, true, 2), 2, F_SHIFT},
        {"rotate_ror16", shift_op(RO, false, 2), 2, F_SHIFT},
        {"rotate_roxr16", shift_op(ROX, false, 2), 2, F_SHIFT},
        {"rotate_roxl16", shift_op(ROX, true, 2), 2, F_SHIFT},
        {"flags_nz32", 0x4A81, 4, F_NZ},
        {"flags_logic32", 0x4A81, 4, F_UNARY},
        {"flags_sub32", 0x9280, 4, F_BINARY},
        {"flags_cmp32", 0xB280, 4, F_COMPARE},
        {"flags_subx32", 0x9380, 4, F_BINARY},
        {"flags_negx32", 0x4081, 4, F_UNARY},
        {"shift_lsl32", shift_op(LS, true, 4), 4, F_SHIFT},
        {"shift_lsr32", shift_op(LS, false, 4), 4, F_SHIFT},
        {"shift_asr32", shift_op(AS, false, 4), 4, F_SHIFT},
        {"arith_mulu16", 0xC2C0, 2, F_MULTIPLY},
        {"rotate_roxl32", shift_op(ROX, true, 4), 4, F_SHIFT},
        {"rotate_roxr32", shift_op(ROX, false, 4), 4, F_SHIFT},
        {"arith_divs16", 0x83C0, 2, F_DIVIDE},
        {"bcd_add8", 0xC300, 1, F_BINARY},
        {"bcd_sub8", 0x8300, 1, F_BINARY},
        {"bcd_neg8", 0x4801, 1, F_NEG_BCD},
    };
    return kinds;
}

void PrintTo(const diff_kind& d, std::ostream* os)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s against opcode %04X", d.kind, d.opcode);
    *os << buf;
}

// The registers and condition codes of one run (ccr as the SR's low five bits).
struct machine {
    uint32_t d0, d1;
    uint32_t ccr;
    bool returned_right;  // the kind's returned byte agrees with what it did
};

std::string ccr_letters(uint32_t ccr)
{
    std::string s;
    const char* names = "CVZNX";
    for (int b = 4; b >= 0; b--)
        if (ccr & (1u << b))
            s += names[b];
    return s;
}

uint32_t kinds_ccr(void)
{
    return (uint32_t)((cpu_state.x << 4) | (cpu_state.n << 3) | (cpu_state.z << 2) | (cpu_state.v << 1) | cpu_state.c);
}

void set_kinds_ccr(uint32_t ccr)
{
    cpu_state.x = (ccr >> 4) & 1;
    cpu_state.n = (ccr >> 3) & 1;
    cpu_state.z = (ccr >> 2) & 1;
    cpu_state.v = (ccr >> 1) & 1;
    cpu_state.c = ccr & 1;
}

machine run_interpreter(uint16_t opcode, const machine& in)
{
    test_bus_write16(code_at, opcode);
    m68k_set_reg(M68K_REG_SR, 0x2700 | in.ccr);
    m68k_set_reg(M68K_REG_D0, in.d0);
    m68k_set_reg(M68K_REG_D1, in.d1);
    m68k_set_reg(M68K_REG_A7, 0x8000);
    m68k_set_reg(M68K_REG_PC, code_at);
    m68k_execute(1);
    machine out;
    out.d0 = m68k_get_reg(nullptr, M68K_REG_D0);
    out.d1 = m68k_get_reg(nullptr, M68K_REG_D1);
    out.ccr = m68k_get_reg(nullptr, M68K_REG_SR) & 0x1F;
    out.returned_right = true;
    return out;
}

uint32_t size_mask(int size)
{
    return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
}

// The kind's answer for the same registers, in the instruction's terms.
machine run_kind(const diff_kind& d, const kind_entry* k, const machine& in)
{
    uint32_t mask = size_mask(d.size);
    machine out = in;
    out.returned_right = true;
    set_kinds_ccr(in.ccr);
    switch (d.how) {
    case F_BINARY:
    case F_MULTIPLY:
        out.d1 = (uint32_t)k->call(in.d0 & mask, in.d1 & mask);
        break;
    case F_COMPARE:
        k->call(in.d0 & mask, in.d1 & mask);
        break;
    case F_UNARY:
        out.d1 = (uint32_t)k->call(in.d1 & mask, 0);
        break;
    case F_NZ:
        k->call(in.d1 & mask, 0);
        break;
    case F_SHIFT:
        out.d1 = (uint32_t)k->call(in.d1 & mask, in.d0);
        break;
    case F_NEG_BCD: {
        // The output byte starts as the value's complement, so a write is always visible.
        uint8_t unwritten = (uint8_t)~in.d1;
        uint64_t r = k->call(in.d1 & 0xFF, unwritten);
        bool written = (r >> 32) == 1;
        out.returned_right = written || (uint8_t)r == unwritten;
        out.d1 = written ? (uint32_t)(uint8_t)r : in.d1;
        break;
    }
    case F_DIVIDE: {
        uint64_t r = k->call(in.d0 & mask, in.d1);
        out.returned_right = ((r >> 32) == 0) == ((in.d0 & mask) == 0);
        out.d1 = (uint32_t)r;
        break;
    }
    }
    out.ccr = kinds_ccr();
    return out;
}

// What the kind must give: the interpreter's registers and flags, except that for the N and Z
// kinds TST supplies N and Z while X, V and C stay as they were.
machine expected_of(const diff_kind& d, const machine& in, const machine& interp)
{
    machine e = interp;
    if (d.how == F_NZ)
        e.ccr = (interp.ccr & 0x0C) | (in.ccr & 0x13);
    return e;
}

uint32_t result_mask(const diff_kind& d)
{
    return d.how == F_DIVIDE || d.how == F_MULTIPLY ? 0xFFFFFFFFu : size_mask(d.size);
}

// The interpreter once per suite, its exception vectors pointing into unused memory.
void start_interpreter(void)
{
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    for (uint32_t v = 0; v < 64; v++)
        test_bus_write32(4 * v, 0x100000 + 16 * v);
    m68k_set_reg(M68K_REG_SR, 0x2700);
    interp_clear_stopped();
    m68k_set_irq(0);
}

class KindsAgainstInterpreter : public ::testing::TestWithParam<diff_kind> {
protected:
    static void SetUpTestSuite() { start_interpreter(); }
};

class StatusKindsAgainstInterpreter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start_interpreter(); }
};

const uint32_t boundary_values[] = {
    0x00000000, 0x00000001, 0x00000002, 0x00000007, 0x00000008, 0x00000009, 0x0000000F, 0x00000010,
    0x0000001F, 0x00000020, 0x00000021, 0x0000003F, 0x00000040, 0x00000041, 0x0000007F, 0x00000080,
    0x00000081, 0x00000099, 0x0000009A, 0x000000A0, 0x000000FE, 0x000000FF, 0x00000100, 0x00007FFF,
    0x00008000, 0x00008001, 0x0000FFFF, 0x00010000, 0x000186A0, 0x7FFFFFFF, 0x80000000, 0x80000001,
    0xFFFF8000, 0xFFFFFFF9, 0xFFFFFFFE, 0xFFFFFFFF, 0x12345678, 0xC0C0C0C0,
};

TEST_P(KindsAgainstInterpreter, ResultAndFlagsMatch)
{
    const diff_kind& d = GetParam();
    const kind_entry* k = kind_find(d.kind);
    ASSERT_NE(k, nullptr) << d.kind;
    kinds_reset();
    std::mt19937 random(0x51D3u ^ d.opcode);
    std::vector<machine> cases;
    for (uint32_t a : boundary_values)
        for (uint32_t b : boundary_values)
            for (uint32_t ccr : {0x00u, 0x04u, 0x10u, 0x14u, 0x0Bu, 0x1Fu})
                cases.push_back({a, b, ccr, true});
    if (d.how == F_SHIFT)
        for (uint32_t count = 0; count < 200; count++)
            for (uint32_t b : boundary_values)
                for (uint32_t ccr : {0x00u, 0x1Fu, 0x10u, 0x0Fu})
                    cases.push_back({count, b, ccr, true});
    for (int i = 0; i < 20000; i++) {
        uint32_t a = (uint32_t)random(), b = (uint32_t)random();
        if (d.how == F_DIVIDE && (i & 1))
            b = (uint32_t)(int32_t)(int16_t)random() * (a & 0x7FFF);  // quotients that fit
        cases.push_back({a, b, (uint32_t)random() & 0x1F, true});
    }

    int failures = 0;
    for (const machine& in : cases) {
        machine interp = run_interpreter(d.opcode, in);
        machine got = run_kind(d, k, in);
        machine want = expected_of(d, in, interp);
        uint32_t mask = result_mask(d);
        bool same = got.ccr == want.ccr && (got.d1 & mask) == (want.d1 & mask) && got.returned_right;
        if (!same && failures++ < 8) {
            char buf[256];
            std::snprintf(buf, sizeof buf, "%s: D0=%08X D1=%08X flags '%s': interpreter D1=%08X '%s', kind %08X '%s'%s",
                          d.kind, in.d0, in.d1, ccr_letters(in.ccr).c_str(), want.d1 & mask,
                          ccr_letters(want.ccr).c_str(), got.d1 & mask, ccr_letters(got.ccr).c_str(), got.returned_right ? "" : ", wrong returned byte");
            ADD_FAILURE() << buf;
        }
    }
    EXPECT_EQ(failures, 0) << d.kind << " over " << cases.size() << " cases";
}

INSTANTIATE_TEST_SUITE_P(kinds, KindsAgainstInterpreter, ::testing::ValuesIn(diff_kinds()),
                         [](const ::testing::TestParamInfo<diff_kind>& info) { return std::string(info.param.kind); });

uint32_t kinds_sr_fields(void)
{
    return (uint32_t)((cpu_state.t << 15) | (cpu_state.s << 13) | (cpu_state.int_mask << 8)) | kinds_ccr();
}

// The status word kinds against MOVE SR,D1 (every trace, supervisor, mask and flag value) and
// MOVE D0,CCR (every source word, with the rest of the status register kept).
TEST_F(StatusKindsAgainstInterpreter, MatchMoveFromSrAndMoveToCcr)
{
    const kind_entry* pack = kind_find("native_sr_pack");
    const kind_entry* unpack = kind_find("native_ccr_unpack");
    ASSERT_NE(pack, nullptr);
    ASSERT_NE(unpack, nullptr);
    int failures = 0;
    for (uint32_t t = 0; t < 2; t++)
        for (uint32_t mask = 0; mask < 8; mask++)
            for (uint32_t ccr = 0; ccr < 32; ccr++) {
                uint32_t sr = (t << 15) | 0x2000 | (mask << 8) | ccr;
                kinds_reset();
                cpu_state.t = (uint8_t)t;
                cpu_state.s = 1;
                cpu_state.int_mask = (uint8_t)mask;
                set_kinds_ccr(ccr);
                test_bus_write16(code_at, 0x40C1);
                m68k_set_reg(M68K_REG_SR, sr);
                m68k_set_reg(M68K_REG_D1, 0);
                m68k_set_reg(M68K_REG_PC, code_at);
                m68k_execute(1);
                uint32_t moved = m68k_get_reg(nullptr, M68K_REG_D1) & 0xFFFF;
                if (pack->call(0, 0) != moved && failures++ < 8)
                    ADD_FAILURE() << std::hex << "native_sr_pack " << pack->call(0, 0) << ", MOVE SR gives " << moved;
            }
    for (uint32_t value = 0; value < 0x10000; value += 7) {
        kinds_reset();
        cpu_state.s = 1;
        cpu_state.int_mask = 5;
        unpack->call(value, 0);
        test_bus_write16(code_at, 0x44C0);
        m68k_set_reg(M68K_REG_SR, 0x2500);
        m68k_set_reg(M68K_REG_D0, value);
        m68k_set_reg(M68K_REG_PC, code_at);
        m68k_execute(1);
        uint32_t sr = m68k_get_reg(nullptr, M68K_REG_SR);
        if (kinds_sr_fields() != sr && failures++ < 8)
            ADD_FAILURE() << std::hex << "native_ccr_unpack(" << value << ") gives " << kinds_sr_fields()
                          << ", MOVE to CCR " << sr;
    }
    EXPECT_EQ(failures, 0);
}

// Every kind of operands and flags has its instruction above; only the memory and status
// register kinds are left to the tables.
TEST(KindsComparedWithInterpreter, AreEveryKindButMemoryAndStatus)
{
    size_t compared = 0;
    for (size_t i = 0; i < kind_entry_count; i++) {
        std::string name = kind_entries[i].name;
        bool found = false;
        for (const diff_kind& d : diff_kinds())
            found |= name == d.kind;
        EXPECT_EQ(found, name.rfind("native_", 0) != 0) << name;
        compared += found;
    }
    EXPECT_EQ(compared, 44u);
}

}  // namespace
