// The code windows as the machine shows them with the first bank selected (the program ROM from
// 0x80 on, since page 0's first 128 bytes show either ROM's vectors), and the decode of one
// instruction with its successors, from the interpreter's own decode rows.
#include <cstring>

#include "exec/profile.h"
#include "tools/translate/translate_internal.h"

static code_image image;

void code_set_image(const code_image* in)
{
    image = *in;
}

enum : uint32_t {
    LOW_ROM = 0x100000,
    BANK_BASE = 0x200000,
    SYSROM_BASE = 0xC00000,
};

// The windows are the runtime's, so that its misses list names only addresses that can be
// entries here.
int code_window(uint32_t a)
{
    return profile_code_window(a);
}

uint8_t code_byte(uint32_t a)
{
    uint64_t low = image.prom_size < (uint64_t)LOW_ROM ? image.prom_size : (uint64_t)LOW_ROM;
    switch (code_window(a)) {
    case 0:
        return image.prom[a % low];
    case 1:
        if (image.prom_size > LOW_ROM)
            return image.prom[LOW_ROM + (a - BANK_BASE) % (image.prom_size - LOW_ROM)];
        return image.prom[(a - BANK_BASE) % low];
    case 2:
        return image.sysrom[a - SYSROM_BASE];
    default:
        return 0xFF;
    }
}

uint16_t code_word(uint32_t a)
{
    return (uint16_t)(code_byte(a) << 8 | code_byte(a + 1));
}

// The interpreter's disassembler reads instruction words through these.
extern "C" unsigned int m68k_read_disassembler_16(unsigned int address)
{
    return code_word(address);
}

extern "C" unsigned int m68k_read_disassembler_32(unsigned int address)
{
    return (unsigned)code_word(address) << 16 | code_word(address + 2);
}

bool code_address(uint32_t a)
{
    return (a & 1) == 0 && code_window(a) >= 0;
}

static void add_continuation(insn* in, uint32_t a)
{
    if (code_address(a))
        in->continuations.push_back(a);
}

static bool memory_mode(unsigned mode)
{
    return mode != M68K_EA_DN && mode != M68K_EA_AN && mode != M68K_EA_IMM && mode != M68K_EA_NONE;
}

// Whether the instruction may write memory (exception entry aside): in a routine of the bank
// window such a write may reach the bank register, after which the routine leaves.
static int may_write_memory(const insn& in)
{
    switch (in.info.kind) {
    case M68K_K_MOVE:
        return memory_mode(in.info.dst_mode);
    case M68K_K_MOVEM_STORE: case M68K_K_MOVEP_RM: case M68K_K_PEA: case M68K_K_LINK:
    case M68K_K_ADDX_MM: case M68K_K_SUBX_MM: case M68K_K_ABCD_MM: case M68K_K_SBCD_MM:
    case M68K_K_BSR: case M68K_K_JSR:
        return 1;
    case M68K_K_CLR: case M68K_K_SCC: case M68K_K_MOVE_FROM_SR: case M68K_K_NBCD: case M68K_K_TAS:
    case M68K_K_NEG: case M68K_K_NEGX: case M68K_K_NOT: case M68K_K_OR_RE: case M68K_K_AND_RE:
    case M68K_K_EOR: case M68K_K_ADD_RE: case M68K_K_SUB_RE: case M68K_K_ORI: case M68K_K_ANDI:
    case M68K_K_EORI: case M68K_K_ADDI: case M68K_K_SUBI: case M68K_K_ADDQ: case M68K_K_SUBQ:
    case M68K_K_BCHG_I: case M68K_K_BCLR_I: case M68K_K_BSET_I: case M68K_K_BCHG_R:
    case M68K_K_BCLR_R: case M68K_K_BSET_R: case M68K_K_SHIFT_MEM:
        return memory_mode(in.info.ea_mode);
    default:
        return 0;
    }
}

void insn_decode(uint32_t address, insn* out)
{
    insn& in = *out;
    in.addr = address;
    in.op = code_word(address);
    m68k_opcode_decode(in.op, &in.info);
    m68k_opcode_words(in.op, &in.layout);
    in.length = in.layout.words ? in.layout.words : 1;
    in.next = address + 2 * (uint32_t)in.length;
    std::memset(in.words, 0, sizeof in.words);
    for (int i = 0; i < in.length; i++)
        in.words[i] = code_word(address + 2 * (uint32_t)i);
    in.translatable = profile_entry_possible(address, in.op);
    in.flow = FLOW_LEAVE;
    in.writes_memory = 0;
    in.has_target = 0;
    in.target = 0;
    in.may_fall = 0;
    in.continuations.clear();
    unsigned kind = in.info.kind;
    if (!in.translatable) {
        // Left to the interpreter; where it goes on to is known for STOP, RESET and TRAPV.
        if (profile_instruction_in_window(address, in.op) && profile_interpreter_only(in.op) &&
            kind != M68K_K_RTR)
            add_continuation(&in, in.next);
        return;
    }
    in.writes_memory = may_write_memory(in);
    uint32_t base = address + 2;
    int32_t disp8 = (int8_t)(in.op & 0xFF);
    switch (kind) {
    case M68K_K_BRA:
    case M68K_K_BCC:
    case M68K_K_BSR: {
        int32_t disp = disp8 != 0 ? disp8 : (int16_t)in.words[1];
        in.target = base + (uint32_t)disp;
        if (kind == M68K_K_BSR) {
            add_continuation(&in, in.target);
            add_continuation(&in, in.next);
            return;
        }
        in.has_target = 1;
        in.flow = kind == M68K_K_BRA ? FLOW_BRANCH : FLOW_COND;
        in.may_fall = kind == M68K_K_BCC;
        return;
    }
    case M68K_K_DBCC:
        in.target = base + (uint32_t)(int32_t)(int16_t)in.words[1];
        in.may_fall = 1;
        if (((in.op >> 8) & 15) == 0) { // DBT never branches
            in.flow = FLOW_NEXT;
            return;
        }
        in.has_target = 1;
        in.flow = FLOW_COND;
        return;
    case M68K_K_JMP:
    case M68K_K_JSR: {
        unsigned m = in.info.ea_mode;
        uint32_t w = in.words[in.layout.src_ext];
        if (m == M68K_EA_AW)
            add_continuation(&in, (uint32_t)(int32_t)(int16_t)w);
        else if (m == M68K_EA_AL)
            add_continuation(&in, w << 16 | in.words[in.layout.src_ext + 1]);
        else if (m == M68K_EA_PCDI)
            add_continuation(&in, address + 2 * in.layout.src_ext + (uint32_t)(int32_t)(int16_t)w);
        if (kind == M68K_K_JSR)
            add_continuation(&in, in.next);
        return;
    }
    case M68K_K_RTS:
    case M68K_K_RTE:
    case M68K_K_ILLEGAL:
    case M68K_K_LINEA:
    case M68K_K_LINEF:
        return;
    case M68K_K_MOVE_TO_SR:
    case M68K_K_ANDI_SR:
    case M68K_K_ORI_SR:
    case M68K_K_EORI_SR:
    case M68K_K_TRAP:
        add_continuation(&in, in.next);
        return;
    case M68K_K_CHK:
        add_continuation(&in, in.next);
        break;
    case M68K_K_DIVU:
    case M68K_K_DIVS:
        // A zero divisor returns to the next instruction; an immediate nonzero one cannot.
        if (!(in.info.ea_mode == M68K_EA_IMM && in.words[in.layout.src_ext] != 0))
            add_continuation(&in, in.next);
        break;
    default:
        break;
    }
    in.flow = FLOW_NEXT;
    in.may_fall = 1;
    // A write that reaches the bank register ends a routine of the window there.
    if (code_window(address) == 1 && in.writes_memory)
        add_continuation(&in, in.next);
}
