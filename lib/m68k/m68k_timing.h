/* The 68000 opcode decode and per-opcode cycle table, shared by the interpreter and the
 * translator so that a translated instruction is charged exactly the interpreter's time.
 *
 * Both come from one declarative list of decode rows in m68k_table.cpp: each row names an
 * opcode pattern (mask and match), the instruction kind, how the operand size is coded, the
 * effective-address modes the 68000 accepts, and its documented 68000 time with the
 * effective-address time included. m68k_opcode_decode gives the first row that accepts the
 * word; a word no row accepts is illegal with time 0.
 *
 * The base time does not include the parts known only at run time, which the interpreter
 * adds while executing (and a translator adds the same way):
 *   - shifts and rotates of a register: + 2 per bit of the count (immediate 1-8, or Dx & 63);
 *   - MOVEM: + 4 per register (word) or + 8 per register (long);
 *   - Bcc.B not taken - 2, Bcc.W not taken + 2;
 *   - DBcc: counter not expired (branch taken) - 2, counter expired + 2;
 *   - Scc Dn with a condition other than T and F: + 2 when the condition is true;
 *   - exception entry: M68K_CYCLES_EXCEPTION (34), M68K_CYCLES_ZERO_DIVIDE (38) and
 *     M68K_CYCLES_CHK (40) on top of the instruction's own time; a privilege violation
 *     costs M68K_CYCLES_EXCEPTION in all (the instruction's own time is not charged);
 *     interrupt entry M68K_CYCLES_INTERRUPT (44).
 * MULU and MULS cost 38, DIVU 140 and DIVS 158 plus the source's effective-address time,
 * whatever the operands. */
#ifndef QUILLON_M68K_TIMING_H
#define QUILLON_M68K_TIMING_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    M68K_CYCLES_EXCEPTION = 34,
    M68K_CYCLES_ZERO_DIVIDE = 38,
    M68K_CYCLES_CHK = 40,
    M68K_CYCLES_INTERRUPT = 44
};

/* Effective-address modes, as decoded from a mode/register field. */
enum m68k_ea_mode {
    M68K_EA_DN, M68K_EA_AN, M68K_EA_AI, M68K_EA_PI, M68K_EA_PD, M68K_EA_DI, M68K_EA_IX,
    M68K_EA_AW, M68K_EA_AL, M68K_EA_PCDI, M68K_EA_PCIX, M68K_EA_IMM,
    M68K_EA_COUNT,
    M68K_EA_NONE = 15
};

/* Instruction kinds: one per decode row family. */
enum m68k_kind {
    M68K_K_ILLEGAL, M68K_K_LINEA, M68K_K_LINEF,
    M68K_K_ORI, M68K_K_ANDI, M68K_K_SUBI, M68K_K_ADDI, M68K_K_EORI, M68K_K_CMPI,
    M68K_K_ORI_CCR, M68K_K_ANDI_CCR, M68K_K_EORI_CCR, M68K_K_ORI_SR, M68K_K_ANDI_SR,
    M68K_K_EORI_SR,
    M68K_K_BTST_I, M68K_K_BCHG_I, M68K_K_BCLR_I, M68K_K_BSET_I,
    M68K_K_BTST_R, M68K_K_BCHG_R, M68K_K_BCLR_R, M68K_K_BSET_R,
    M68K_K_MOVEP_MR, M68K_K_MOVEP_RM,
    M68K_K_MOVE, M68K_K_MOVEA,
    M68K_K_NEGX, M68K_K_CLR, M68K_K_NEG, M68K_K_NOT,
    M68K_K_MOVE_FROM_SR, M68K_K_MOVE_TO_CCR, M68K_K_MOVE_TO_SR,
    M68K_K_CHK, M68K_K_LEA, M68K_K_NBCD, M68K_K_SWAP, M68K_K_PEA, M68K_K_EXT,
    M68K_K_MOVEM_STORE, M68K_K_MOVEM_LOAD, M68K_K_TST, M68K_K_TAS,
    M68K_K_TRAP, M68K_K_LINK, M68K_K_UNLK, M68K_K_MOVE_TO_USP, M68K_K_MOVE_FROM_USP,
    M68K_K_RESET, M68K_K_NOP, M68K_K_STOP, M68K_K_RTE, M68K_K_RTS, M68K_K_TRAPV, M68K_K_RTR,
    M68K_K_JSR, M68K_K_JMP,
    M68K_K_ADDQ, M68K_K_SUBQ, M68K_K_SCC, M68K_K_DBCC,
    M68K_K_BRA, M68K_K_BSR, M68K_K_BCC, M68K_K_MOVEQ,
    M68K_K_OR_ER, M68K_K_OR_RE, M68K_K_DIVU, M68K_K_DIVS, M68K_K_SBCD_RR, M68K_K_SBCD_MM,
    M68K_K_SUB_ER, M68K_K_SUB_RE, M68K_K_SUBA, M68K_K_SUBX_RR, M68K_K_SUBX_MM,
    M68K_K_CMP, M68K_K_CMPA, M68K_K_EOR, M68K_K_CMPM,
    M68K_K_AND_ER, M68K_K_AND_RE, M68K_K_MULU, M68K_K_MULS, M68K_K_ABCD_RR, M68K_K_ABCD_MM,
    M68K_K_EXG_DD, M68K_K_EXG_AA, M68K_K_EXG_DA,
    M68K_K_ADD_ER, M68K_K_ADD_RE, M68K_K_ADDA, M68K_K_ADDX_RR, M68K_K_ADDX_MM,
    M68K_K_SHIFT_REG, M68K_K_SHIFT_MEM,
    M68K_K_COUNT
};

typedef struct m68k_opcode_info {
    const char *name;        /* the decode row's mnemonic; "illegal" for undecodable words */
    unsigned char kind;      /* enum m68k_kind */
    unsigned char size;      /* operand size in bytes (1, 2, 4), 0 where none */
    unsigned char ea_mode;   /* mode of the effective address in bits 0-5, or M68K_EA_NONE */
    unsigned char dst_mode;  /* MOVE and MOVEA: mode of the destination, else M68K_EA_NONE */
    unsigned short cycles;   /* the base time of the opcode */
} m68k_opcode_info;

/* Decodes one opcode word for the 68000. */
void m68k_opcode_decode(unsigned int opcode, m68k_opcode_info *info);
/* The base time of one opcode word (0 for undecodable words and coprocessor patterns). */
unsigned int m68k_timing_base_cycles(unsigned int opcode);

/* Where an instruction's words lie, from its opcode word alone: the total length in words, and
 * the word index of the extension words of the effective address in bits 5-0 (src) and of
 * MOVE's destination (dst); 0 where there are none. Undecodable words are one word long. */
typedef struct m68k_opcode_layout {
    unsigned char words;
    unsigned char src_ext;
    unsigned char dst_ext;
} m68k_opcode_layout;
void m68k_opcode_words(unsigned int opcode, m68k_opcode_layout *layout);

#ifdef __cplusplus
}
#endif

#endif
