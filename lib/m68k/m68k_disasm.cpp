// m68k_disassemble: the text comes from Capstone's 68000 disassembler, fed with words read
// through the disassembler callbacks; words that the 68000 does not decode are shown as data.
#include <capstone/capstone.h>

#include <cstdio>
#include <cstring>

#include "m68k_timing.h"

// Capstone's headers name their registers M68K_REG_D0 and so on, as m68k.h does, so this file
// declares the three functions of m68k.h it needs instead of including it.
extern "C" {
unsigned int m68k_disassemble(char *str_buff, unsigned int pc, unsigned int cpu_type);
unsigned int m68k_read_disassembler_16(unsigned int address);
}

static csh disasm_handle;
static int disasm_state;  // 0 not opened yet, 1 open, -1 could not be opened

static bool disasm_open()
{
    if (disasm_state == 0)
        disasm_state = cs_open(CS_ARCH_M68K, CS_MODE_M68K_000, &disasm_handle) == CS_ERR_OK ? 1 : -1;
    return disasm_state == 1;
}

static void clear_bits(uint8_t *code, unsigned word, unsigned mask)
{
    if (word == 0 || word > 4)
        return;
    code[2 * word] &= (uint8_t)~(mask >> 8);
    code[2 * word + 1] &= (uint8_t)~mask;
}

// The 68000 ignores bits 10-8 of an index extension word and the high byte of a byte
// immediate or bit number; Capstone, which also knows later processors, reads them (as a
// memory-indirect mode, a scale, a rejected immediate), so they are cleared in its copy.
static void ignore_later_fields(uint8_t *code, const m68k_opcode_info *info, const m68k_opcode_layout *layout)
{
    if (info->ea_mode == M68K_EA_IX || info->ea_mode == M68K_EA_PCIX)
        clear_bits(code, layout->src_ext, 0x0700);
    if (info->kind == M68K_K_MOVE && info->dst_mode == M68K_EA_IX)
        clear_bits(code, layout->dst_ext, 0x0700);
    if (info->ea_mode == M68K_EA_IMM && info->size == 1)
        clear_bits(code, layout->src_ext, 0xFF00);
    switch (info->kind) {
    case M68K_K_ORI: case M68K_K_ANDI: case M68K_K_SUBI: case M68K_K_ADDI: case M68K_K_EORI:
    case M68K_K_CMPI:
        if (info->size == 1)
            clear_bits(code, 1, 0xFF00);
        break;
    case M68K_K_ORI_CCR: case M68K_K_ANDI_CCR: case M68K_K_EORI_CCR: case M68K_K_BTST_I:
    case M68K_K_BCHG_I: case M68K_K_BCLR_I: case M68K_K_BSET_I:
        clear_bits(code, 1, 0xFF00);
        break;
    default:
        break;
    }
}

static unsigned data_word(char *out, unsigned word)
{
    std::snprintf(out, 128, "dc.w $%04x", word);
    return 2;
}

unsigned int m68k_disassemble(char *str_buff, unsigned int pc, unsigned int cpu_type)
{
    (void)cpu_type;
    // The longest 68000 instruction is five words.
    uint8_t code[10];
    for (int i = 0; i < 5; i++) {
        unsigned w = m68k_read_disassembler_16((pc + 2 * i) & 0xFFFFFF) & 0xFFFF;
        code[2 * i] = (uint8_t)(w >> 8);
        code[2 * i + 1] = (uint8_t)w;
    }
    unsigned op = (unsigned)code[0] << 8 | code[1];
    m68k_opcode_info info;
    m68k_opcode_decode(op, &info);
    if (op == 0x4AFC) {
        std::snprintf(str_buff, 128, "illegal");
        return 2;
    }
    if (info.kind == M68K_K_ILLEGAL || info.kind == M68K_K_LINEA || info.kind == M68K_K_LINEF)
        return data_word(str_buff, op);
    // A byte displacement of $FF is a short branch on the 68000 (later processors read a
    // long displacement there), so these are written here rather than by Capstone.
    if ((op & 0xF0FF) == 0x60FF) {
        static const char *const names[16] = {"bra", "bsr", "bhi", "bls", "bcc", "bcs", "bne", "beq",
                                              "bvc", "bvs", "bpl", "bmi", "bge", "blt", "bgt", "ble"};
        std::snprintf(str_buff, 128, "%s.b $%x", names[(op >> 8) & 15], (pc + 1) & 0xFFFFFF);
        return 2;
    }
    // Two forms that Capstone reads with an extra operand of later processors.
    if (info.kind == M68K_K_SBCD_MM) {
        std::snprintf(str_buff, 128, "sbcd -(a%u), -(a%u)", op & 7, (op >> 9) & 7);
        return 2;
    }
    if (info.kind == M68K_K_BTST_R && info.ea_mode == M68K_EA_IMM) {
        std::snprintf(str_buff, 128, "btst.b d%u, #$%x", (op >> 9) & 7, code[3]);
        return 4;
    }
    m68k_opcode_layout layout;
    m68k_opcode_words(op, &layout);
    unsigned length = 2u * layout.words;
    ignore_later_fields(code, &info, &layout);
    if (!disasm_open())
        return data_word(str_buff, op);
    cs_insn *insn = nullptr;
    size_t n = cs_disasm(disasm_handle, code, sizeof code, pc, 1, &insn);
    if (n == 0 || insn[0].size != length) {
        if (n)
            cs_free(insn, n);
        std::snprintf(str_buff, 128, "%s ?", info.name);
        return length;
    }
    char text[sizeof insn[0].mnemonic + sizeof insn[0].op_str + 2];
    std::snprintf(text, sizeof text, insn[0].op_str[0] ? "%s %s" : "%s", insn[0].mnemonic, insn[0].op_str);
    size_t len = std::strlen(text);
    if (len > 127)
        len = 127;
    std::memcpy(str_buff, text, len);
    str_buff[len] = 0;
    cs_free(insn, n);
    return length;
}
