/* Quillon's 68000 interpreter: the published interface of the common C 68000 interpreter
 * library, so that either library can be linked. The program supplies the ten memory
 * callbacks declared at the end; the library calls them with 24-bit addresses. */
#ifndef QUILLON_M68K_H
#define QUILLON_M68K_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    M68K_CPU_TYPE_INVALID = 0,
    M68K_CPU_TYPE_68000 = 1
};

enum {
    M68K_IRQ_NONE = 0,
    M68K_IRQ_1 = 1,
    M68K_IRQ_2 = 2,
    M68K_IRQ_3 = 3,
    M68K_IRQ_4 = 4,
    M68K_IRQ_5 = 5,
    M68K_IRQ_6 = 6,
    M68K_IRQ_7 = 7
};

typedef enum {
    M68K_REG_D0 = 0,
    M68K_REG_D1,
    M68K_REG_D2,
    M68K_REG_D3,
    M68K_REG_D4,
    M68K_REG_D5,
    M68K_REG_D6,
    M68K_REG_D7,
    M68K_REG_A0,
    M68K_REG_A1,
    M68K_REG_A2,
    M68K_REG_A3,
    M68K_REG_A4,
    M68K_REG_A5,
    M68K_REG_A6,
    M68K_REG_A7,
    M68K_REG_PC,        /* address of the next instruction */
    M68K_REG_SR,        /* status register; setting it moves no stack pointer */
    M68K_REG_SP,        /* the active stack pointer (A7) */
    M68K_REG_USP,       /* user stack pointer */
    M68K_REG_ISP,       /* supervisor (interrupt) stack pointer */
    M68K_REG_MSP,       /* not on the 68000: reads as the supervisor stack pointer */
    M68K_REG_SFC,       /* not on the 68000: reads 0 */
    M68K_REG_DFC,       /* not on the 68000: reads 0 */
    M68K_REG_VBR,       /* not on the 68000: reads 0 */
    M68K_REG_CACR,      /* not on the 68000: reads 0 */
    M68K_REG_CAAR,      /* not on the 68000: reads 0 */
    M68K_REG_PREF_ADDR, /* no prefetch queue is kept: reads the PC */
    M68K_REG_PREF_DATA, /* reads 0 */
    M68K_REG_PPC,       /* address of the instruction executed last */
    M68K_REG_IR,        /* its opcode word */
    M68K_REG_CPU_TYPE
} m68k_register_t;

/* Builds the opcode tables; call once before anything else. */
void m68k_init(void);
/* Only the 68000 is offered; other types are ignored. */
void m68k_set_cpu_type(unsigned int cpu_type);
/* Loads the supervisor stack pointer and the PC from vectors 0 and 1 and enters supervisor
 * state with the interrupt mask at 7. */
void m68k_pulse_reset(void);
/* Runs whole instructions until at least num_cycles are used (at least one instruction);
 * returns the cycles used. */
int m68k_execute(int num_cycles);
/* Ends the running m68k_execute after the instruction in progress. */
void m68k_end_timeslice(void);
/* Cycles used so far in the running m68k_execute, and those still to run. */
int m68k_cycles_run(void);
int m68k_cycles_remaining(void);
/* Records the pending autovectored interrupt level (0 to 7); it is taken at the start of
 * m68k_execute and after an instruction that writes the status register. */
void m68k_set_irq(unsigned int int_level);

/* context NULL reads the running CPU, otherwise a record saved by m68k_get_context. */
unsigned int m68k_get_reg(void *context, m68k_register_t reg);
void m68k_set_reg(m68k_register_t reg, unsigned int value);
unsigned int m68k_context_size(void);
unsigned int m68k_get_context(void *dst);
void m68k_set_context(void *src);

/* Writes one instruction's text (at most 128 characters with the terminator) and returns its
 * length in bytes. Reads memory only through the disassembler callbacks. */
unsigned int m68k_disassemble(char *str_buff, unsigned int pc, unsigned int cpu_type);

/* Supplied by the program. Opcode and extension words come through the immediate reads;
 * data accesses, PC-relative ones included, through the memory reads and writes. A long
 * access covers the word at the address (high half) and the word after it. */
unsigned int m68k_read_memory_8(unsigned int address);
unsigned int m68k_read_memory_16(unsigned int address);
unsigned int m68k_read_memory_32(unsigned int address);
unsigned int m68k_read_immediate_16(unsigned int address);
unsigned int m68k_read_immediate_32(unsigned int address);
unsigned int m68k_read_disassembler_16(unsigned int address);
unsigned int m68k_read_disassembler_32(unsigned int address);
void m68k_write_memory_8(unsigned int address, unsigned int value);
void m68k_write_memory_16(unsigned int address, unsigned int value);
void m68k_write_memory_32(unsigned int address, unsigned int value);

#ifdef __cplusplus
}
#endif

#endif
