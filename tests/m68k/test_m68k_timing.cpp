// The per-opcode cycle table that the interpreter charges and the translator reads.
#include <capstone/capstone.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "m68k_timing.h"

namespace {

// Checks the static 68000 opcode decoder from four sides: known cycle counts, the decoded fields
// of two words, agreement with Capstone over all 65536 opcode words, and the position of extension
// words. The cycle rows feed a parameterised test that reads each time twice, from the lookup
// function and from the decoded record, so the two cannot drift apart. No emulated instruction
// runs and no CPU state is set up; the checks work from the opcode word alone.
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

// Test names must be unique and may not hold the spaces, commas and # of the row texts, so the
// index serves as name. Inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(m68k_timing, M68kTiming, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<timing_row> &info) {
                             return "row" + std::to_string(info.index);
                         });

TEST(m68k_timing_decode, KindsSizesAndModes)
{
    m68k_opcode_info info;
    // MOVE has two address fields, the destination with its register above its mode: 0x21BC holds
    // register 0, mode 6 (indexed) there, and mode 7, register 4 (immediate) as source.
    m68k_opcode_decode(0x21BC, &info);  // move.l #imm,d8(a0,xn)
    EXPECT_EQ(info.kind, M68K_K_MOVE);
    EXPECT_EQ(info.size, 4);
    EXPECT_EQ(info.ea_mode, M68K_EA_IMM);
    EXPECT_EQ(info.dst_mode, M68K_EA_IX);
    m68k_opcode_decode(0x4E7A, &info);
    EXPECT_EQ(info.kind, M68K_K_ILLEGAL);
    EXPECT_STREQ(info.name, "illegal");
}

// Every word that the table decodes is a 68000 instruction for Capstone's 68000 decoder, and
// the reverse, apart from the forms Capstone accepts from later processors (bit fields, CAS2)
// and the byte branches with displacement $FF, which later processors read as long branches.
TEST(m68k_timing_decode, AgreesWithCapstoneOnWhichWordsDecode)
{
    csh h;
    ASSERT_EQ(cs_open(CS_ARCH_M68K, CS_MODE_M68K_000, &h), CS_ERR_OK);
    int differences = 0;
    for (unsigned op = 0; op < 0x10000; op++) {
        m68k_opcode_info info;
        m68k_opcode_decode(op, &info);
        // 0x4AFC is the ILLEGAL instruction itself, which a disassembler knows by name, so it
        // counts as decoded whatever kind the table gives it.
        bool ours = op == 0x4AFC || (info.kind != M68K_K_ILLEGAL && info.kind != M68K_K_LINEA &&
                                     info.kind != M68K_K_LINEF);
        // The opcode goes in big-endian, followed by zero extension words; ten bytes hold the
        // longest 68000 instruction, so no word is refused for lack of data.
        uint8_t code[10] = {(uint8_t)(op >> 8), (uint8_t)op};
        cs_insn *insn = nullptr;
        size_t n = cs_disasm(h, code, sizeof code, 0x1000, 1, &insn);
        bool theirs = n > 0 && std::strncmp(insn[0].mnemonic, "dc.w", 4) != 0;
        bool later = n > 0 && (std::strncmp(insn[0].mnemonic, "bf", 2) == 0 || std::strncmp(insn[0].mnemonic, "cas2", 4) == 0);
        if (n)
            cs_free(insn, n);
        if ((op & 0xF0FF) == 0x60FF) {
            EXPECT_TRUE(ours) << std::hex << op;
            continue;
        }
        // The excuse works one way only: a later-processor form may be missing from the table, but
        // a word the table decodes and Capstone refuses still counts.
        if (ours != theirs && !(later && !ours)) {
            if (++differences <= 10)
                ADD_FAILURE() << std::hex << "opcode " << op << ": table " << ours << ", Capstone " << theirs;
        }
    }
    cs_close(&h);
    EXPECT_EQ(differences, 0);
}

TEST(m68k_timing_decode, WordLayout)
{
    struct {
        // Offsets count words from the opcode at 0, and 0 means no extension. In 0x21BC the long
        // immediate fills words 1 and 2, so the destination's index word is 3.
        unsigned opcode, words, src_ext, dst_ext;
    } rows[] = {
        {0x21BC, 4, 1, 3},  // move.l #imm,d8(a0,xn)
        {0x00B0, 4, 3, 0},  // ori.l #imm,d8(a0,xn)
        {0x0839, 4, 2, 0},  // btst #n,abs.l
        {0x4CF9, 4, 2, 0},  // movem.l abs.l,list
        {0x6600, 2, 0, 0},  // bne.w
        {0x6602, 1, 0, 0},  // bne.b
        {0x4E71, 1, 0, 0},  // nop
        {0x4E7A, 1, 0, 0},  // undecodable
    };
    for (auto &r : rows) {
        m68k_opcode_layout layout;
        m68k_opcode_words(r.opcode, &layout);
        EXPECT_EQ(layout.words, r.words) << std::hex << r.opcode;
        EXPECT_EQ(layout.src_ext, r.src_ext) << std::hex << r.opcode;
        EXPECT_EQ(layout.dst_ext, r.dst_ext) << std::hex << r.opcode;
    }
}

// GoogleTest finds this through the namespace of timing_row, so both must stay in the same one.
void PrintTo(const timing_row &row, std::ostream *os)
{
    *os << row.text;
}

}  // namespace
