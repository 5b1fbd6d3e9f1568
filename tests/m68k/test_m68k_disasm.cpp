// m68k_disassemble: text and length of one instruction, read through the disassembler
// callbacks only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "m68k.h"
#include "m68k_test_bus.h"
#include "m68k_timing.h"

namespace {

struct disasm_row {
    std::vector<uint32_t> words;
    const char *text;
    unsigned length;
};

const disasm_row rows[] = {
    {{0x30C0}, "move.w d0, (a0)+", 2},
    {{0x2F00}, "move.l d0, -(a7)", 2},
    {{0x203A, 0x0004}, "move.l $1006(pc), d0", 4},
    {{0x23FC, 0x1234, 0x5678, 0x0010, 0x0000}, "move.l #$12345678, $100000.l", 10},
    {{0x4CF9, 0x7FFF, 0x0001, 0x2340}, "movem.l $12340.l, d0-d7/a0-a6", 8},
    {{0x48E0, 0x0300}, "movem.l d6-d7, -(a0)", 4},
    {{0x0090, 0x0000, 0x0055}, "ori.l #$55, (a0)", 6},
    {{0x6702}, "beq.b $1004", 2},
    {{0x51CA, 0xFFFC}, "dbra d2, $ffe", 4},
    {{0xE368}, "lsl.w d1, d0", 2},
    {{0x4E72, 0x2000}, "stop #$2000", 4},
    {{0x4E75}, "rts", 2},
    {{0x4AFC}, "illegal", 2},
    {{0x66FF}, "bne.b $1001", 2},
    // Fields the 68000 ignores: bits 10-8 of an index word, the high byte of a byte immediate.
    {{0x3230, 0x0100}, "move.w (a0, d0.w), d1", 4},
    {{0x1030, 0x8F02}, "move.b $2(a0, a0.l), d0", 4},
    {{0x003C, 0x0102}, "ori.b #$2, ccr", 4},
    {{0x8108}, "sbcd -(a0), -(a0)", 2},
    {{0x013C, 0x0188}, "btst.b d0, #$88", 4},
    // Words the 68000 does not decode, and the line-1010 and line-1111 words, are data.
    {{0x4E7A, 0x0000}, "dc.w $4e7a", 2},
    {{0xA123}, "dc.w $a123", 2},
    {{0xF200}, "dc.w $f200", 2},
};

class M68kDisasm : public ::testing::TestWithParam<disasm_row> {};

TEST_P(M68kDisasm, GivesTextAndLength)
{
    const disasm_row &row = GetParam();
    std::memset(test_mem, 0, 0x2000);
    uint32_t a = 0x1000;
    for (uint32_t w : row.words) {
        test_bus_write16(a, w);
        a += 2;
    }
    char text[128];
    std::memset(text, 'x', sizeof text);
    test_log.clear();
    test_log_on = true;
    unsigned n = m68k_disassemble(text, 0x1000, M68K_CPU_TYPE_68000);
    test_log_on = false;
    EXPECT_EQ(n, row.length);
    EXPECT_STREQ(text, row.text);
    EXPECT_TRUE(test_log.empty()) << "data callbacks used: " << test_access_text(test_log);
}

INSTANTIATE_TEST_SUITE_P(m68k_disasm, M68kDisasm, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<disasm_row> &info) {
                             return "row" + std::to_string(info.index);
                         });

// Every word that decodes gets a text and the length that the decode gives it, whatever its
// extension words hold.
TEST(m68k_disasm_sweep, EveryOpcodeHasTextAndItsLength)
{
    int wrong = 0;
    for (unsigned op = 0; op < 0x10000; op++) {
        test_bus_write16(0x1000, op);
        for (uint32_t i = 1; i < 5; i++)
            test_bus_write16(0x1000 + 2 * i, 0x0102 * i + 0x8000 * (i & 1));
        m68k_opcode_layout layout;
        m68k_opcode_words(op, &layout);
        char text[128];
        unsigned n = m68k_disassemble(text, 0x1000, M68K_CPU_TYPE_68000);
        bool ok = n == 2u * layout.words && std::strlen(text) > 0 && std::strchr(text, '?') == nullptr;
        if (!ok && ++wrong <= 10)
            ADD_FAILURE() << std::hex << "opcode " << op << ": " << text << " length " << n;
    }
    EXPECT_EQ(wrong, 0);
}

void PrintTo(const disasm_row &row, std::ostream *os)
{
    *os << row.text;
}

}  // namespace
