// The declarative 68000 decode: every opcode pattern with its kind, size coding, accepted
// effective-address modes and documented 68000 time. The interpreter builds its handler and
// cycle tables from it at init; the translator reads the same rows through m68k_timing.h.
#include "m68k_timing.h"

#include <cstddef>
#include <cstdint>

namespace {

// How the operand size is coded in the opcode word.
enum size_rule : uint8_t {
    SZ_NONE,  // no operand size
    SZ_B,     // always byte
    SZ_W,     // always word
    SZ_L,     // always long
    SZ_67,    // bits 7-6: 00 byte, 01 word, 10 long (11 is not this row)
    SZ_MOVE,  // bits 13-12: 01 byte, 11 word, 10 long
    SZ_8,     // bit 8: 0 word, 1 long (ADDA, SUBA, CMPA)
    SZ_6      // bit 6: 0 word, 1 long (MOVEM, MOVEP, EXT)
};

// How the base time is formed from the row's four numbers.
enum cycle_rule : uint8_t {
    CY_STD,        // Dn/An: rb (byte, word) or rl (long); other modes: mb or ml + EA time
    CY_STD_LIMM2,  // as CY_STD, plus 2 for a long immediate source
    CY_MOVE,       // 4 + source EA time + destination time
    CY_MODE,       // a time per addressing mode from the row's mode table
    CY_MODE_FIXED  // rb, whatever the mode
};

enum : uint16_t {
    A_DN = 1 << M68K_EA_DN, A_AN = 1 << M68K_EA_AN, A_AI = 1 << M68K_EA_AI,
    A_PI = 1 << M68K_EA_PI, A_PD = 1 << M68K_EA_PD, A_DI = 1 << M68K_EA_DI,
    A_IX = 1 << M68K_EA_IX, A_AW = 1 << M68K_EA_AW, A_AL = 1 << M68K_EA_AL,
    A_PCDI = 1 << M68K_EA_PCDI, A_PCIX = 1 << M68K_EA_PCIX, A_IMM = 1 << M68K_EA_IMM,
    A_MEM_ALT = A_AI | A_PI | A_PD | A_DI | A_IX | A_AW | A_AL,
    A_DATA_ALT = A_DN | A_MEM_ALT,
    A_ALT = A_DATA_ALT | A_AN,
    A_DATA = A_DATA_ALT | A_PCDI | A_PCIX | A_IMM,
    A_ALL = A_DATA | A_AN,
    A_CONTROL = A_AI | A_DI | A_IX | A_AW | A_AL | A_PCDI | A_PCIX,
    A_CTRL_ALT = A_AI | A_DI | A_IX | A_AW | A_AL
};

struct op_row {
    const char *name;
    uint16_t mask, match;
    uint8_t kind;
    uint8_t size;
    uint16_t ea;              // accepted modes of the EA in bits 5-0; 0: no EA field
    uint8_t rb, rl, mb, ml;   // register-direct and memory base times (byte/word, long)
    uint8_t rule;
    const uint8_t *mode_time; // CY_MODE: time per addressing mode
};

// Times per mode, indexed by m68k_ea_mode (0 where the mode is not accepted).
//                                  Dn An (An) + -  d16 d8 .W .L pc16 pc8 #
const uint8_t t_jmp[12]         = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14, 0};
const uint8_t t_jsr[12]         = {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22, 0};
const uint8_t t_lea[12]         = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12, 0};
const uint8_t t_pea[12]         = {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20, 0};
const uint8_t t_movem_load[12]  = {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18, 0};
const uint8_t t_movem_store[12] = {0, 0, 8, 0, 8, 12, 14, 12, 16, 0, 0, 0};

// Effective-address calculation times (byte/word, long).
const uint8_t t_ea_bw[12] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
const uint8_t t_ea_l[12]  = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
// MOVE destination times (byte/word, long).
const uint8_t t_dst_bw[12] = {0, 0, 4, 4, 4, 8, 10, 8, 12, 0, 0, 0};
const uint8_t t_dst_l[12]  = {0, 0, 8, 8, 8, 12, 14, 12, 16, 0, 0, 0};

#define ROW(name, mask, match, kind, size, ea, rb, rl, mb, ml, rule) \
    {name, mask, match, M68K_K_##kind, size, ea, rb, rl, mb, ml, rule, nullptr}
#define MODE_ROW(name, mask, match, kind, size, ea, table) \
    {name, mask, match, M68K_K_##kind, size, ea, 0, 0, 0, 0, CY_MODE, table}

// First matching row wins, so the specific patterns come before the general ones.
const op_row rows[] = {
    // Line 0: immediate operations, status register logic, bit operations, MOVEP.
    ROW("ori", 0xFFFF, 0x003C, ORI_CCR, SZ_B, 0, 20, 20, 0, 0, CY_STD),
    ROW("ori", 0xFFFF, 0x007C, ORI_SR, SZ_W, 0, 20, 20, 0, 0, CY_STD),
    ROW("andi", 0xFFFF, 0x023C, ANDI_CCR, SZ_B, 0, 20, 20, 0, 0, CY_STD),
    ROW("andi", 0xFFFF, 0x027C, ANDI_SR, SZ_W, 0, 20, 20, 0, 0, CY_STD),
    ROW("eori", 0xFFFF, 0x0A3C, EORI_CCR, SZ_B, 0, 20, 20, 0, 0, CY_STD),
    ROW("eori", 0xFFFF, 0x0A7C, EORI_SR, SZ_W, 0, 20, 20, 0, 0, CY_STD),
    ROW("ori", 0xFF00, 0x0000, ORI, SZ_67, A_DATA_ALT, 8, 16, 12, 20, CY_STD),
    ROW("andi", 0xFF00, 0x0200, ANDI, SZ_67, A_DATA_ALT, 8, 16, 12, 20, CY_STD),
    ROW("subi", 0xFF00, 0x0400, SUBI, SZ_67, A_DATA_ALT, 8, 16, 12, 20, CY_STD),
    ROW("addi", 0xFF00, 0x0600, ADDI, SZ_67, A_DATA_ALT, 8, 16, 12, 20, CY_STD),
    ROW("eori", 0xFF00, 0x0A00, EORI, SZ_67, A_DATA_ALT, 8, 16, 12, 20, CY_STD),
    ROW("cmpi", 0xFF00, 0x0C00, CMPI, SZ_67, A_DATA_ALT, 8, 14, 8, 12, CY_STD),
    ROW("btst", 0xFFC0, 0x0800, BTST_I, SZ_NONE, A_DATA & ~A_IMM, 10, 10, 8, 8, CY_STD),
    ROW("bchg", 0xFFC0, 0x0840, BCHG_I, SZ_NONE, A_DATA_ALT, 12, 12, 12, 12, CY_STD),
    ROW("bclr", 0xFFC0, 0x0880, BCLR_I, SZ_NONE, A_DATA_ALT, 14, 14, 12, 12, CY_STD),
    ROW("bset", 0xFFC0, 0x08C0, BSET_I, SZ_NONE, A_DATA_ALT, 12, 12, 12, 12, CY_STD),
    ROW("movep", 0xF1B8, 0x0108, MOVEP_MR, SZ_6, 0, 16, 24, 0, 0, CY_STD),
    ROW("movep", 0xF1B8, 0x0188, MOVEP_RM, SZ_6, 0, 16, 24, 0, 0, CY_STD),
    ROW("btst", 0xF1FF, 0x013C, BTST_R, SZ_NONE, A_IMM, 10, 10, 10, 10, CY_MODE_FIXED),
    ROW("btst", 0xF1C0, 0x0100, BTST_R, SZ_NONE, A_DATA, 6, 6, 4, 4, CY_STD),
    ROW("bchg", 0xF1C0, 0x0140, BCHG_R, SZ_NONE, A_DATA_ALT, 8, 8, 8, 8, CY_STD),
    ROW("bclr", 0xF1C0, 0x0180, BCLR_R, SZ_NONE, A_DATA_ALT, 10, 10, 8, 8, CY_STD),
    ROW("bset", 0xF1C0, 0x01C0, BSET_R, SZ_NONE, A_DATA_ALT, 8, 8, 8, 8, CY_STD),

    // Lines 1-3: moves.
    ROW("movea", 0xC1C0, 0x0040, MOVEA, SZ_MOVE, A_ALL, 0, 0, 0, 0, CY_MOVE),
    ROW("move", 0xC000, 0x0000, MOVE, SZ_MOVE, A_ALL, 0, 0, 0, 0, CY_MOVE),

    // Line 4: miscellaneous.
    ROW("move", 0xFFC0, 0x40C0, MOVE_FROM_SR, SZ_W, A_DATA_ALT, 6, 6, 8, 8, CY_STD),
    ROW("negx", 0xFF00, 0x4000, NEGX, SZ_67, A_DATA_ALT, 4, 6, 8, 12, CY_STD),
    ROW("chk", 0xF1C0, 0x4180, CHK, SZ_W, A_DATA, 10, 10, 10, 10, CY_STD),
    MODE_ROW("lea", 0xF1C0, 0x41C0, LEA, SZ_L, A_CONTROL, t_lea),
    ROW("clr", 0xFF00, 0x4200, CLR, SZ_67, A_DATA_ALT, 4, 6, 8, 12, CY_STD),
    ROW("move", 0xFFC0, 0x44C0, MOVE_TO_CCR, SZ_W, A_DATA, 12, 12, 12, 12, CY_STD),
    ROW("neg", 0xFF00, 0x4400, NEG, SZ_67, A_DATA_ALT, 4, 6, 8, 12, CY_STD),
    ROW("move", 0xFFC0, 0x46C0, MOVE_TO_SR, SZ_W, A_DATA, 12, 12, 12, 12, CY_STD),
    ROW("not", 0xFF00, 0x4600, NOT, SZ_67, A_DATA_ALT, 4, 6, 8, 12, CY_STD),
    ROW("nbcd", 0xFFC0, 0x4800, NBCD, SZ_B, A_DATA_ALT, 6, 6, 8, 8, CY_STD),
    ROW("swap", 0xFFF8, 0x4840, SWAP, SZ_L, 0, 4, 4, 0, 0, CY_STD),
    MODE_ROW("pea", 0xFFC0, 0x4840, PEA, SZ_L, A_CONTROL, t_pea),
    ROW("ext", 0xFFB8, 0x4880, EXT, SZ_6, 0, 4, 4, 0, 0, CY_STD),
    MODE_ROW("movem", 0xFF80, 0x4880, MOVEM_STORE, SZ_6, A_CTRL_ALT | A_PD, t_movem_store),
    ROW("illegal", 0xFFFF, 0x4AFC, ILLEGAL, SZ_NONE, 0, 0, 0, 0, 0, CY_STD),
    ROW("tas", 0xFFC0, 0x4AC0, TAS, SZ_B, A_DATA_ALT, 4, 4, 10, 10, CY_STD),
    ROW("tst", 0xFF00, 0x4A00, TST, SZ_67, A_DATA_ALT, 4, 4, 4, 4, CY_STD),
    MODE_ROW("movem", 0xFF80, 0x4C80, MOVEM_LOAD, SZ_6, A_CONTROL | A_PI, t_movem_load),
    ROW("trap", 0xFFF0, 0x4E40, TRAP, SZ_NONE, 0, 4, 4, 0, 0, CY_STD),
    ROW("link", 0xFFF8, 0x4E50, LINK, SZ_W, 0, 16, 16, 0, 0, CY_STD),
    ROW("unlk", 0xFFF8, 0x4E58, UNLK, SZ_L, 0, 12, 12, 0, 0, CY_STD),
    ROW("move", 0xFFF8, 0x4E60, MOVE_TO_USP, SZ_L, 0, 4, 4, 0, 0, CY_STD),
    ROW("move", 0xFFF8, 0x4E68, MOVE_FROM_USP, SZ_L, 0, 4, 4, 0, 0, CY_STD),
    ROW("reset", 0xFFFF, 0x4E70, RESET, SZ_NONE, 0, 132, 132, 0, 0, CY_STD),
    ROW("nop", 0xFFFF, 0x4E71, NOP, SZ_NONE, 0, 4, 4, 0, 0, CY_STD),
    ROW("stop", 0xFFFF, 0x4E72, STOP, SZ_NONE, 0, 4, 4, 0, 0, CY_STD),
    ROW("rte", 0xFFFF, 0x4E73, RTE, SZ_NONE, 0, 20, 20, 0, 0, CY_STD),
    ROW("rts", 0xFFFF, 0x4E75, RTS, SZ_NONE, 0, 16, 16, 0, 0, CY_STD),
    ROW("trapv", 0xFFFF, 0x4E76, TRAPV, SZ_NONE, 0, 4, 4, 0, 0, CY_STD),
    ROW("rtr", 0xFFFF, 0x4E77, RTR, SZ_NONE, 0, 20, 20, 0, 0, CY_STD),
    MODE_ROW("jsr", 0xFFC0, 0x4E80, JSR, SZ_NONE, A_CONTROL, t_jsr),
    MODE_ROW("jmp", 0xFFC0, 0x4EC0, JMP, SZ_NONE, A_CONTROL, t_jmp),

    // Line 5: quick arithmetic, Scc, DBcc.
    ROW("dbcc", 0xF0F8, 0x50C8, DBCC, SZ_W, 0, 12, 12, 0, 0, CY_STD),
    ROW("st", 0xFFF8, 0x50C0, SCC, SZ_B, A_DN, 6, 6, 0, 0, CY_STD),
    ROW("scc", 0xF0C0, 0x50C0, SCC, SZ_B, A_DATA_ALT, 4, 4, 8, 8, CY_STD),
    ROW("addq", 0xF138, 0x5008, ADDQ, SZ_67, A_AN, 8, 8, 0, 0, CY_STD),
    ROW("addq", 0xF100, 0x5000, ADDQ, SZ_67, A_DATA_ALT, 4, 8, 8, 12, CY_STD),
    ROW("subq", 0xF138, 0x5108, SUBQ, SZ_67, A_AN, 8, 8, 0, 0, CY_STD),
    ROW("subq", 0xF100, 0x5100, SUBQ, SZ_67, A_DATA_ALT, 4, 8, 8, 12, CY_STD),

    // Line 6: branches. Line 7: MOVEQ.
    ROW("bra", 0xFF00, 0x6000, BRA, SZ_NONE, 0, 10, 10, 0, 0, CY_STD),
    ROW("bsr", 0xFF00, 0x6100, BSR, SZ_NONE, 0, 18, 18, 0, 0, CY_STD),
    ROW("bcc", 0xF000, 0x6000, BCC, SZ_NONE, 0, 10, 10, 0, 0, CY_STD),
    ROW("moveq", 0xF100, 0x7000, MOVEQ, SZ_L, 0, 4, 4, 0, 0, CY_STD),

    // Line 8: OR, DIVU, DIVS, SBCD.
    ROW("divu", 0xF1C0, 0x80C0, DIVU, SZ_W, A_DATA, 140, 140, 140, 140, CY_STD),
    ROW("divs", 0xF1C0, 0x81C0, DIVS, SZ_W, A_DATA, 158, 158, 158, 158, CY_STD),
    ROW("sbcd", 0xF1F8, 0x8100, SBCD_RR, SZ_B, 0, 6, 6, 0, 0, CY_STD),
    ROW("sbcd", 0xF1F8, 0x8108, SBCD_MM, SZ_B, 0, 18, 18, 0, 0, CY_STD),
    ROW("or", 0xF100, 0x8000, OR_ER, SZ_67, A_DATA, 4, 8, 4, 6, CY_STD_LIMM2),
    ROW("or", 0xF100, 0x8100, OR_RE, SZ_67, A_MEM_ALT, 0, 0, 8, 12, CY_STD),

    // Line 9: SUB, SUBA, SUBX.
    ROW("suba", 0xF0C0, 0x90C0, SUBA, SZ_8, A_ALL, 8, 8, 8, 6, CY_STD_LIMM2),
    ROW("subx", 0xF138, 0x9100, SUBX_RR, SZ_67, 0, 4, 8, 0, 0, CY_STD),
    ROW("subx", 0xF138, 0x9108, SUBX_MM, SZ_67, 0, 18, 30, 0, 0, CY_STD),
    ROW("sub", 0xF100, 0x9000, SUB_ER, SZ_67, A_ALL, 4, 8, 4, 6, CY_STD_LIMM2),
    ROW("sub", 0xF100, 0x9100, SUB_RE, SZ_67, A_MEM_ALT, 0, 0, 8, 12, CY_STD),

    // Line A: unimplemented instructions.
    ROW("line_a", 0xF000, 0xA000, LINEA, SZ_NONE, 0, 4, 4, 0, 0, CY_STD),

    // Line B: CMP, CMPA, CMPM, EOR.
    ROW("cmpa", 0xF0C0, 0xB0C0, CMPA, SZ_8, A_ALL, 6, 6, 6, 6, CY_STD),
    ROW("cmpm", 0xF138, 0xB108, CMPM, SZ_67, 0, 12, 20, 0, 0, CY_STD),
    ROW("cmp", 0xF100, 0xB000, CMP, SZ_67, A_ALL, 4, 6, 4, 6, CY_STD),
    ROW("eor", 0xF100, 0xB100, EOR, SZ_67, A_DATA_ALT, 4, 8, 8, 12, CY_STD),

    // Line C: AND, MULU, MULS, ABCD, EXG.
    ROW("mulu", 0xF1C0, 0xC0C0, MULU, SZ_W, A_DATA, 38, 38, 38, 38, CY_STD),
    ROW("muls", 0xF1C0, 0xC1C0, MULS, SZ_W, A_DATA, 38, 38, 38, 38, CY_STD),
    ROW("abcd", 0xF1F8, 0xC100, ABCD_RR, SZ_B, 0, 6, 6, 0, 0, CY_STD),
    ROW("abcd", 0xF1F8, 0xC108, ABCD_MM, SZ_B, 0, 18, 18, 0, 0, CY_STD),
    ROW("exg", 0xF1F8, 0xC140, EXG_DD, SZ_L, 0, 6, 6, 0, 0, CY_STD),
    ROW("exg", 0xF1F8, 0xC148, EXG_AA, SZ_L, 0, 6, 6, 0, 0, CY_STD),
    ROW("exg", 0xF1F8, 0xC188, EXG_DA, SZ_L, 0, 6, 6, 0, 0, CY_STD),
    ROW("and", 0xF100, 0xC000, AND_ER, SZ_67, A_DATA, 4, 8, 4, 6, CY_STD_LIMM2),
    ROW("and", 0xF100, 0xC100, AND_RE, SZ_67, A_MEM_ALT, 0, 0, 8, 12, CY_STD),

    // Line D: ADD, ADDA, ADDX.
    ROW("adda", 0xF0C0, 0xD0C0, ADDA, SZ_8, A_ALL, 8, 8, 8, 6, CY_STD_LIMM2),
    ROW("addx", 0xF138, 0xD100, ADDX_RR, SZ_67, 0, 4, 8, 0, 0, CY_STD),
    ROW("addx", 0xF138, 0xD108, ADDX_MM, SZ_67, 0, 18, 30, 0, 0, CY_STD),
    ROW("add", 0xF100, 0xD000, ADD_ER, SZ_67, A_ALL, 4, 8, 4, 6, CY_STD_LIMM2),
    ROW("add", 0xF100, 0xD100, ADD_RE, SZ_67, A_MEM_ALT, 0, 0, 8, 12, CY_STD),

    // Line E: shifts and rotates (the base of a register shift excludes its count).
    ROW("shift", 0xF8C0, 0xE0C0, SHIFT_MEM, SZ_W, A_MEM_ALT, 0, 0, 8, 8, CY_STD),
    ROW("shift", 0xF000, 0xE000, SHIFT_REG, SZ_67, 0, 6, 8, 0, 0, CY_STD),

    // Line F: the coprocessor patterns of later processors (cpGEN, cpScc/cpDBcc/cpTRAPcc,
    // cpBcc.W/.L, cpSAVE, cpRESTORE: type field bits 8-6 from 000 to 101) take 0; the
    // rest of the line takes 4. Both raise the line-1111 exception.
    ROW("line_f", 0xF1C0, 0xF000, LINEF, SZ_NONE, 0, 0, 0, 0, 0, CY_STD),
    ROW("line_f", 0xF1C0, 0xF040, LINEF, SZ_NONE, 0, 0, 0, 0, 0, CY_STD),
    ROW("line_f", 0xF180, 0xF080, LINEF, SZ_NONE, 0, 0, 0, 0, 0, CY_STD),
    ROW("line_f", 0xF180, 0xF100, LINEF, SZ_NONE, 0, 0, 0, 0, 0, CY_STD),
    ROW("line_f", 0xF000, 0xF000, LINEF, SZ_NONE, 0, 4, 4, 0, 0, CY_STD),
};

#undef ROW
#undef MODE_ROW

unsigned ea_mode_of(unsigned mode, unsigned reg)
{
    if (mode < 7)
        return mode;
    if (reg <= 4)
        return M68K_EA_AW + reg;
    return M68K_EA_NONE;
}

// Operand size in bytes, or 0 when the size field holds a value the row does not accept.
int size_of(const op_row *row, unsigned op)
{
    switch (row->size) {
    case SZ_B: return 1;
    case SZ_W: return 2;
    case SZ_L: return 4;
    case SZ_67: {
        static const int s[4] = {1, 2, 4, 0};
        return s[(op >> 6) & 3];
    }
    case SZ_MOVE: {
        static const int s[4] = {0, 1, 4, 2};
        return s[(op >> 12) & 3];
    }
    case SZ_8: return (op & 0x100) ? 4 : 2;
    case SZ_6: return (op & 0x40) ? 4 : 2;
    default: return -1;  // no size: accepted
    }
}

unsigned row_cycles(const op_row *row, int size, unsigned ea, unsigned dst)
{
    bool is_long = size == 4;
    switch (row->rule) {
    case CY_MOVE:
        return 4 + (is_long ? t_ea_l[ea] : t_ea_bw[ea]) + (is_long ? t_dst_l[dst] : t_dst_bw[dst]);
    case CY_MODE:
        return row->mode_time[ea];
    case CY_MODE_FIXED:
        return row->rb;
    default:
        break;
    }
    if (ea == M68K_EA_NONE || ea == M68K_EA_DN || ea == M68K_EA_AN)
        return is_long ? row->rl : row->rb;
    unsigned t = (is_long ? row->ml : row->mb) + (is_long ? t_ea_l[ea] : t_ea_bw[ea]);
    if (row->rule == CY_STD_LIMM2 && is_long && ea == M68K_EA_IMM)
        t += 2;
    return t;
}

bool row_accepts(const op_row *row, unsigned op, int *size, unsigned *ea, unsigned *dst)
{
    if ((op & row->mask) != row->match)
        return false;
    int s = size_of(row, op);
    if (s == 0)
        return false;
    *size = s < 0 ? 0 : s;
    *ea = M68K_EA_NONE;
    *dst = M68K_EA_NONE;
    if (row->ea) {
        unsigned m = ea_mode_of((op >> 3) & 7, op & 7);
        if (m == M68K_EA_NONE || !(row->ea & (1u << m)))
            return false;
        if (m == M68K_EA_AN && s == 1)  // no byte access to an address register
            return false;
        *ea = m;
    }
    if (row->kind == M68K_K_MOVE || row->kind == M68K_K_MOVEA) {
        unsigned d = ea_mode_of((op >> 6) & 7, (op >> 9) & 7);
        if (row->kind == M68K_K_MOVEA && s == 1)
            return false;
        if (row->kind == M68K_K_MOVE && (d == M68K_EA_NONE || !(A_DATA_ALT & (1u << d))))
            return false;
        *dst = d;
    }
    return true;
}

}  // namespace

void m68k_opcode_decode(unsigned int opcode, m68k_opcode_info *info)
{
    opcode &= 0xFFFF;
    for (const op_row &row : rows) {
        int size;
        unsigned ea, dst;
        if (!row_accepts(&row, opcode, &size, &ea, &dst))
            continue;
        info->name = row.name;
        info->kind = row.kind;
        info->size = (unsigned char)size;
        info->ea_mode = (unsigned char)ea;
        info->dst_mode = (unsigned char)dst;
        info->cycles = (unsigned short)row_cycles(&row, size, ea, dst);
        return;
    }
    info->name = "illegal";
    info->kind = M68K_K_ILLEGAL;
    info->size = 0;
    info->ea_mode = M68K_EA_NONE;
    info->dst_mode = M68K_EA_NONE;
    info->cycles = 0;
}

unsigned int m68k_timing_base_cycles(unsigned int opcode)
{
    m68k_opcode_info info;
    m68k_opcode_decode(opcode, &info);
    return info.cycles;
}

// Extension words of an effective address of the mode, for an operand of size bytes.
static unsigned ea_words(unsigned mode, unsigned size)
{
    switch (mode) {
    case M68K_EA_DI:
    case M68K_EA_IX:
    case M68K_EA_AW:
    case M68K_EA_PCDI:
    case M68K_EA_PCIX: return 1;
    case M68K_EA_AL: return 2;
    case M68K_EA_IMM: return size == 4 ? 2 : 1;
    default: return 0;
    }
}

void m68k_opcode_words(unsigned int opcode, m68k_opcode_layout *layout)
{
    m68k_opcode_info info;
    m68k_opcode_decode(opcode, &info);
    unsigned n = 1;  // words before the effective address's extension
    switch (info.kind) {
    case M68K_K_ORI: case M68K_K_ANDI: case M68K_K_SUBI: case M68K_K_ADDI: case M68K_K_EORI:
    case M68K_K_CMPI:
        n += info.size == 4 ? 2 : 1;
        break;
    case M68K_K_ORI_CCR: case M68K_K_ANDI_CCR: case M68K_K_EORI_CCR: case M68K_K_ORI_SR:
    case M68K_K_ANDI_SR: case M68K_K_EORI_SR: case M68K_K_STOP: case M68K_K_LINK: case M68K_K_DBCC:
    case M68K_K_BTST_I: case M68K_K_BCHG_I: case M68K_K_BCLR_I: case M68K_K_BSET_I:
    case M68K_K_MOVEM_LOAD: case M68K_K_MOVEM_STORE: case M68K_K_MOVEP_MR: case M68K_K_MOVEP_RM:
        n += 1;
        break;
    case M68K_K_BRA: case M68K_K_BSR: case M68K_K_BCC:
        n += (opcode & 0xFF) == 0;
        break;
    default:
        break;
    }
    // Bit operations on memory and CHK, MULU, DIVU and the like read their operand at the
    // size the decode gives; a bit number's operand is a byte.
    unsigned size = info.size;
    if (info.kind >= M68K_K_BTST_I && info.kind <= M68K_K_BSET_R)
        size = 1;
    unsigned src = info.ea_mode == M68K_EA_NONE ? 0 : ea_words(info.ea_mode, size);
    layout->src_ext = (unsigned char)(src ? n : 0);
    n += src;
    unsigned dst = info.kind == M68K_K_MOVE ? ea_words(info.dst_mode, info.size) : 0;
    layout->dst_ext = (unsigned char)(dst ? n : 0);
    n += dst;
    layout->words = (unsigned char)n;
}
