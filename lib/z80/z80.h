// The Z80 core of the sound processor: a small record over Debian's z80ex.
//
// The record carries the four bus callbacks and the registers the sound side reads (pc, a, b),
// kept current after every step and whenever a port callback runs. One z80_step runs one whole
// instruction, prefixes included (a 4-cycle no-operation while halted), then accepts a requested
// NMI, or else the maskable interrupt when int_pending is set and the CPU takes interrupts.
// A record must start zero-filled (a global, or `z80 cpu{}`) before its first z80_init; the core
// behind it is made by that first z80_init and reused by every later one.
#ifndef QUILLON_Z80_H
#define QUILLON_Z80_H

#include <cstdint>

struct z80;

typedef uint8_t (*z80_read_fn)(void* userdata, uint16_t address);
typedef void (*z80_write_fn)(void* userdata, uint16_t address, uint8_t value);
typedef uint8_t (*z80_port_in_fn)(z80* cpu, uint8_t port);
typedef void (*z80_port_out_fn)(z80* cpu, uint8_t port, uint8_t value);

struct z80_core; // the z80ex context, opaque to users of the record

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
    z80_core* core;
};

// Power-on registers (PC 0, interrupts off, IM 0); clears the callbacks, userdata, cyc and both
// requests.
void z80_init(z80* cpu);
// One instruction, then at most one interrupt entry; every T-state is added to cyc.
void z80_step(z80* cpu);
// Requests an NMI, taken at the end of the next z80_step.
void z80_pulse_nmi(z80* cpu);

#endif
