// The Z80 core of the sound processor: a small record over Debian's z80ex.
//
// The record carries the four bus callbacks and the registers the sound side reads: pc is kept
// current after every step; pc, a and b are current whenever a port callback runs. One z80_step
// runs one whole instruction, prefixes included (a 4-cycle no-operation while halted), then
// accepts a requested NMI, or else the maskable interrupt when int_pending is set and the CPU
// takes interrupts. A record must start zero-filled (a global, or `z80 cpu{}`) before its first
// z80_init; the core behind it is made by that first z80_init and reused by every later one.
//
// A program that waits in a loop which only reads memory can be moved on without running it:
// z80_wait_step watches the steps for a pass of a loop that ends exactly where it began, and
// z80_wait_skip then accounts for any number of further passes at once.
#ifndef QUILLON_Z80_H
#define QUILLON_Z80_H

#include <cstdint>

struct z80;

typedef uint8_t (*z80_read_fn)(void* userdata, uint16_t address);
typedef void (*z80_write_fn)(void* userdata, uint16_t address, uint8_t value);
typedef uint8_t (*z80_port_in_fn)(z80* cpu, uint8_t port);
typedef void (*z80_port_out_fn)(z80* cpu, uint8_t port, uint8_t value);

struct z80_core; // the z80ex context, opaque to users of the record

enum { Z80_WRITE_LOG = 8 };

struct z80 {
    z80_read_fn read_byte;      // memory read (null reads 0xFF)
    z80_write_fn write_byte;    // memory write (null ignores it)
    z80_port_in_fn port_in;     // IN: only the low byte of the port address (null reads 0xFF)
    z80_port_out_fn port_out;   // OUT: the same (null ignores it)
    void* userdata;             // handed to read_byte and write_byte
    uint64_t cyc;               // T-states run since z80_init, interrupt entries included
    uint16_t pc;
    uint8_t a;
    uint8_t b;
    uint8_t int_pending;        // maskable interrupt request; cleared when the CPU accepts it
    uint8_t nmi_pending;        // set by z80_pulse_nmi, cleared when the NMI is taken
    uint64_t effects;           // memory writes and port accesses since z80_init, but for
                                // the port reads counted in pure_reads
    uint64_t writes;            // the memory writes among them
    uint8_t pure_read;          // set by port_in: this read changed nothing
    uint64_t pure_reads;        // port reads so marked since z80_init
    // The first memory writes since the wait watch began its pass: where, and the byte read
    // there just before (a count past Z80_WRITE_LOG means more writes than were kept).
    int write_log_count;
    uint16_t write_log_address[8];
    uint8_t write_log_before[8];
    // Reads the CPU makes directly: when read_page[k] is set, the 2 KB from k * 0x800 read from
    // those bytes without a call of read_byte, which must then give the same bytes.
    const uint8_t* read_page[32];
    z80_core* core;
};

// Power-on registers (PC 0, interrupts off, IM 0); clears the callbacks, userdata, the read
// pages, cyc, effects, writes and both requests.
void z80_init(z80* cpu);
// One instruction, then at most one interrupt entry; every T-state is added to cyc.
void z80_step(z80* cpu);
// Requests an NMI, taken at the end of the next z80_step.
void z80_pulse_nmi(z80* cpu);

// Every register the program can see, and the two internal conditions that decide what the
// next step does: halted, and whether a maskable interrupt could be accepted now (false just
// after EI). r is the refresh register as LD A,R reads it.
struct z80_regs {
    uint16_t af, bc, de, hl, af2, bc2, de2, hl2, ix, iy, sp, pc;
    uint8_t i, r, im, iff1, iff2;
    uint8_t halted;
    uint8_t int_possible;
};
void z80_get_regs(z80* cpu, z80_regs* out);

// Watch for a repeating pass of a wait loop. A pass runs from a loop head (the target of a
// backward jump, or a HALT) back to it; it repeats exactly when it touched no port, left the
// memory as it found it (no writes, or a few that put back what was there, as a CALL does on the
// stack), left every register but R as it found it and holds no instruction whose result
// depends on state the registers do not show (BIT n,(HL), which reads the hidden address latch)
// or that sets R (LD R,A). Memory it read can then change only by a write or a port access made
// from outside the pass, and the next pass is the same as this one as long as no interrupt is
// taken. A pass may also read ports whose callback marked the read pure; pass_pure_reads counts
// them, and the caller must make sure that what they return did not change during the pass and
// cannot change within the passes it skips.
enum { Z80_WAIT_PASS_STEPS = 32 };

struct z80_wait {
    int watching;                          // a loop head is watched
    uint16_t head;
    int armed;                             // at_head holds the registers at the pass's start
    int misses;                            // clean passes in a row that did not repeat (to 6)
    int rest;                              // clean passes still to let by without a look
    int steps;                             // steps since the head
    uint16_t pcs[Z80_WAIT_PASS_STEPS];     // where each of those steps began
    z80_regs at_head;
    uint64_t cyc_at_head;
    uint64_t effects_at_head;
    uint64_t writes_at_head;
    uint64_t pure_reads_at_head;
    uint64_t pass_cycles;                  // the pass just found to repeat: its T-states,
    uint64_t pass_writes;                  // its memory writes,
    uint64_t pass_pure_reads;              // its pure port reads,
    uint8_t pass_refresh;                  // its count of refresh increments
    int pass_masked;                       // 1 when it runs with IFF1 off throughout
};

// Forgets any head; call whenever something outside the CPU may have changed what it reads.
void z80_wait_clear(z80_wait* w);
// Call after every z80_step, with the pc from before that step. Returns 1 when that step
// closed a pass that repeats exactly (the CPU is at its head, pass_cycles, pass_refresh and
// pass_masked describe it), else 0. The instruction bytes of the pass are read again through
// read_byte, which must have no side effects.
int z80_wait_step(z80_wait* w, z80* cpu, uint16_t pc_before);
// Accounts for that many further passes of the loop z80_wait_step has just found: cyc grows by
// passes x pass_cycles, effects and writes by passes x pass_writes, pure_reads by passes x
// pass_pure_reads, and R moves on as those
// passes would move it. Every other register and the memory stay as they are, as the passes
// would leave them.
void z80_wait_skip(z80_wait* w, z80* cpu, uint64_t passes);

#endif
