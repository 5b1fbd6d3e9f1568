// The test game with a few routines of programs/native.s translated by hand, the way the
// translator writes them, against the contract header alone (and the routine pieces of
// tests/exec/exec_routines.h, built on nothing else):
//   $C00100  add.l %d1,%d0 / rts
//   $C00110  move.w %d0,$401FFE / rts
//   $C00120  moveq #1,%d0 / rts, translated wrongly on purpose (it loads 2), for verification
//   $C00130  move.w %d0,$3C0002 / rts (the video RAM data port, which moves its address on)
//   $200010  move.w #$B000,%d0 / rts, made from bank 0 of the window
//   $C00140  trap #15 / rts (the return address of TRAP is an entry of its own)
//   $C00150  move.w #$2000,%sr / rts (so is the instruction after a status-register write)
//   $C00160  move.b %d0,$3A001D / move.b #1,$2FFFFF / rts: backup RAM unlocked, bank 1, both
//            map changes that must outlive the access log of a verified call
//   $C00170  move.w #0,$3C000A / loop: addq.w #1,%d7 / dbra %d6,loop / rts: arms the raster
//            timer to expire at once, then counts; the loop is left at the cycle limit
//   $200100  move.w #1,$2FFFF0 / move.w #$0F00,%d1 / rts, made from bank 0 of
//            programs/bankword.s and wrong on purpose: it runs on in bank 0's bytes after the
//            write that selects bank 1, for verification
#include "generated/native_contract.h"
#include "generated/program.h"
#include "startup/runtime.h"
#include "tests/exec/exec_routines.h"

static uint16_t read16(uint32_t a)
{
    const uint8_t* page = bus_read_pages[(a >> 16) & 0xFF];
    a &= 0xFFFFFE;
    return page ? (uint16_t)(page[a & 0xFFFF] << 8 | page[(a & 0xFFFF) + 1]) : bus_read16(a);
}

static void write16(uint32_t a, uint16_t v)
{
    uint8_t* page = bus_write_pages[(a >> 16) & 0xFF];
    a &= 0xFFFFFE;
    if (page) {
        page[a & 0xFFFF] = (uint8_t)(v >> 8);
        page[(a & 0xFFFF) + 1] = (uint8_t)v;
    } else {
        bus_write16(a, v);
    }
}

// rts: 16 cycles.
static void op_rts(void)
{
    routine_insn(16);
    uint32_t sp = cpu_state.a[7];
    uint32_t hi = read16(sp), lo = read16(sp + 2);
    cpu_state.a[7] = sp + 4;
    cpu_state.pc = hi << 16 | lo;
}

static void set_nz_clear_vc(uint32_t value, int bits)
{
    uint32_t sign = 1u << (bits - 1);
    uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    cpu_state.n = (value & sign) ? 1 : 0;
    cpu_state.z = (value & mask) == 0;
    cpu_state.v = 0;
    cpu_state.c = 0;
}

static void r_c00100(void)
{
    routine_enter(0xC00100);
    // add.l %d1,%d0: 8 cycles
    routine_insn(8);
    uint32_t s = cpu_state.d[1], d = cpu_state.d[0], r = d + s;
    cpu_state.c = cpu_state.x = r < d;
    cpu_state.v = ((~(s ^ d) & (r ^ d)) >> 31) & 1;
    cpu_state.n = r >> 31;
    cpu_state.z = r == 0;
    cpu_state.d[0] = r;
    op_rts();
}

static void r_c00110(void)
{
    routine_enter(0xC00110);
    // move.w %d0,$401FFE: 16 cycles
    routine_insn(16);
    uint16_t v = (uint16_t)cpu_state.d[0];
    set_nz_clear_vc(v, 16);
    write16(0x401FFE, v);
    op_rts();
}

static void r_c00120(void)
{
    routine_enter(0xC00120);
    // moveq #1,%d0: 4 cycles, translated as moveq #2 on purpose
    routine_insn(4);
    cpu_state.d[0] = 2;
    set_nz_clear_vc(2, 32);
    op_rts();
}

static void r_c00130(void)
{
    routine_enter(0xC00130);
    // move.w %d0,$3C0002: 16 cycles
    routine_insn(16);
    uint16_t v = (uint16_t)cpu_state.d[0];
    set_nz_clear_vc(v, 16);
    write16(0x3C0002, v);
    op_rts();
}

static void r_200010(void)
{
    routine_enter(0x200010);
    // move.w #$B000,%d0: 8 cycles
    routine_insn(8);
    cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | 0xB000;
    set_nz_clear_vc(0xB000, 16);
    op_rts();
}

static void r_c00140(void)
{
    switch (cpu_state.pc) {
    case 0xC00140:
        // trap #15: the exception entry charges its own 34 cycles
        routine_insn(4);
        exec_exception(47, 0xC00142);
        return;
    case 0xC00142:
        op_rts();
        return;
    default:
        exec_fatal_entry(cpu_state.pc);
    }
}

static void r_c00150(void)
{
    switch (cpu_state.pc) {
    case 0xC00150:
        // move.w #$2000,%sr: 12 cycles; leaves at once so that an interrupt can be taken
        routine_insn(12);
        exec_write_sr(0x2000);
        cpu_state.pc = 0xC00154;
        return;
    case 0xC00154:
        op_rts();
        return;
    default:
        exec_fatal_entry(cpu_state.pc);
    }
}

static void write8(uint32_t a, uint8_t v)
{
    uint8_t* page = bus_write_pages[(a >> 16) & 0xFF];
    if (page)
        page[a & 0xFFFF] = v;
    else
        bus_write8(a & 0xFFFFFF, v);
}

static void r_c00160(void)
{
    routine_enter(0xC00160);
    // move.b %d0,$3A001D: 16 cycles
    routine_insn(16);
    set_nz_clear_vc(cpu_state.d[0] & 0xFF, 8);
    write8(0x3A001D, (uint8_t)cpu_state.d[0]);
    // move.b #1,$2FFFFF: 20 cycles
    routine_insn(20);
    set_nz_clear_vc(1, 8);
    write8(0x2FFFFF, 1);
    op_rts();
}

static void r_c00170(void)
{
    switch (cpu_state.pc) {
    case 0xC00170:
        // move.w #0,$3C000A: 20 cycles
        routine_insn(20);
        set_nz_clear_vc(0, 16);
        write16(0x3C000A, 0);
        break;
    case 0xC00178:
        break;
    default:
        exec_fatal_entry(cpu_state.pc);
    }
    for (;;) {
        // addq.w #1,%d7: 4 cycles
        routine_insn(4);
        uint16_t d = (uint16_t)cpu_state.d[7], r = (uint16_t)(d + 1);
        cpu_state.c = cpu_state.x = r < d;
        cpu_state.v = r == 0x8000;
        cpu_state.n = r >> 15;
        cpu_state.z = r == 0;
        cpu_state.d[7] = (cpu_state.d[7] & 0xFFFF0000u) | r;
        // dbra %d6,loop: 10 cycles taken, 14 when the count runs out
        cpu_state.instructions += 1;
        uint16_t count = (uint16_t)(cpu_state.d[6] - 1);
        cpu_state.d[6] = (cpu_state.d[6] & 0xFFFF0000u) | count;
        if (count == 0xFFFF) {
            cpu_state.cycles += 14;
            break;
        }
        cpu_state.cycles += 10;
        if (routine_loop_leaves(0xC00178))
            return;
    }
    op_rts();
}

static void r_200100(void)
{
    routine_enter(0x200100);
    // move.w #1,$2FFFF0: 20 cycles; bank 1 from the next instruction on
    routine_insn(20);
    set_nz_clear_vc(1, 16);
    write16(0x2FFFF0, 1);
    // move.w #$0F00,%d1: 8 cycles, bank 0's instruction, which the 68000 no longer sees
    routine_insn(8);
    cpu_state.d[1] = (cpu_state.d[1] & 0xFFFF0000u) | 0x0F00;
    set_nz_clear_vc(0x0F00, 16);
    op_rts();
}

const native_entry entry_table[] = {
    {0xC00100, r_c00100},
    {0xC00110, r_c00110},
    {0xC00120, r_c00120},
    {0xC00130, r_c00130},
    {0x200010, r_200010},
    {0x200100, r_200100},
    {0xC00140, r_c00140},
    {0xC00142, r_c00140},
    {0xC00150, r_c00150},
    {0xC00154, r_c00150},
    {0xC00160, r_c00160},
    {0xC00170, r_c00170},
    {0xC00178, r_c00170},
};
const uint64_t entry_count = 13;

int main(int argc, char** argv)
{
    return runtime_main(argc, argv, &built_in_game, entry_table, (size_t)entry_count);
}
