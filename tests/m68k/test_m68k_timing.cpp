// The per-opcode cycle table that the interpreter charges and the translator reads.
#include <gtest/gtest.h>

#include <string>

#include "m68k_timing.h"

namespace {

struct timing_row {
    const char *text;
    unsigned opcode;
    unsigned cycles;
};

const timing_row rows[] = {
    {"move.b d1,d0", 0x1001, 4},
    {"move.w d1,d0", 0x3001, 4},
    {"move.l d1,d0", 0x2001, 4},
    {"addi.w #imm,d0", 0x0640, 8},
    {"movea.l (a0),a1", 0x2250, 12},
    {"move.b d8(a0,xn),d0", 0x1030, 14},
    {"move.l #imm,d8(a0,xn)", 0x21BC, 26},
    {"ori.l #imm,d8(a0,xn)", 0x00B0, 34},
    {"mulu.w d1,d0", 0xC0C1, 38},
    {"muls.w (a0),d0", 0xC1D0, 42},
    {"divu.w #imm,d0", 0x80FC, 144},
    {"divs.w d1,d0", 0x81C1, 158},
    {"lsl.w #1,d0", 0xE348, 6},
    {"lsl.l d1,d0", 0xE3A8, 8},
    {"lsl.w (a0)", 0xE3D0, 12},
    {"movem.l abs.l,regs", 0x4CF9, 20},
    {"movem.l regs,-(a7)", 0x48E7, 8},
    {"bra.b", 0x6002, 10},
    {"bne.w", 0x6600, 10},
    {"bsr.w", 0x6100, 18},
    {"dbf d0", 0x51C8, 12},
    {"st d0", 0x50C0, 6},
    {"sf d0", 0x51C0, 4},
    {"sne d0", 0x56C0, 4},
    {"sne (a0)", 0x56D0, 12},
    {"jsr abs.l", 0x4EB9, 20},
    {"jmp d8(pc,xn)", 0x4EFB, 14},
    {"rts", 0x4E75, 16},
    {"rte", 0x4E73, 20},
    {"move.w d0,sr", 0x46C0, 12},
    {"move.w #imm,sr", 0x46FC, 16},
    {"move.w #imm,ccr", 0x44FC, 16},
    {"move.w sr,d0", 0x40C0, 6},
    {"move.w sr,(a0)", 0x40D0, 12},
    {"andi.w #imm,sr", 0x027C, 20},
    {"move usp,a0", 0x4E68, 4},
    {"trap #9", 0x4E49, 4},
    {"chk.w d1,d0", 0x4181, 10},
    {"nop", 0x4E71, 4},
    {"line 1010", 0xA000, 4},
    {"line 1111", 0xF1C0, 4},
    {"line 1111 cpGEN", 0xF200, 0},
    {"line 1111 cpBcc", 0xF080, 0},
    {"illegal", 0x4AFC, 0},
    {"undecodable movec", 0x4E7A, 0},
    {"undecodable tst.w a0", 0x4A48, 0},
    {"undecodable move.b a0,d0", 0x1008, 0},
};

class M68kTiming : public ::testing::TestWithParam<timing_row> {};

TEST_P(M68kTiming, BaseTimeOfOpcode)
{
    const timing_row &row = GetParam();
    EXPECT_EQ(m68k_timing_base_cycles(row.opcode), row.cycles) << row.text;
    m68k_opcode_info info;
    m68k_opcode_decode(row.opcode, &info);
    EXPECT_EQ(info.cycles, row.cycles) << row.text;
}

INSTANTIATE_TEST_SUITE_P(m68k_timing, M68kTiming, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<timing_row> &info) {
                             return "row" + std::to_string(info.index);
                         });

TEST(m68k_timing_decode, KindsSizesAndModes)
{
    m68k_opcode_info info;
    m68k_opcode_decode(0x21BC, &info);  // move.l #imm,d8(a0,xn)
    EXPECT_EQ(info.kind, M68K_K_MOVE);
    EXPECT_EQ(info.size, 4);
    EXPECT_EQ(info.ea_mode, M68K_EA_IMM);
    EXPECT_EQ(info.dst_mode, M68K_EA_IX);
    m68k_opcode_decode(0x4E7A, &info);
    EXPECT_EQ(info.kind, M68K_K_ILLEGAL);
    EXPECT_STREQ(info.name, "illegal");
}

void PrintTo(const timing_row &row, std::ostream *os)
{
    *os << row.text;
}

}  // namespace
