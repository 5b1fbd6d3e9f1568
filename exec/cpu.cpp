// The register file, the pending interrupts, the execution counters, the dispatch tables built
// from the entry table, and the 68000 reset of the register file.
#include <cstring>

#include "exec/exec_internal.h"
#include "m68k.h"

cpu_state_type cpu_state;
uint8_t irq_pending;

uint64_t exec_native_instructions;
uint64_t exec_interp_instructions;
uint64_t exec_native_blocks;

// The tables live in static storage, zero at load, so building them can never fail; exec_init
// clears them before filling them.
native_routine exec_dispatch_slots[EXEC_SLOT_COUNT];
native_routine* const exec_prom_routines = exec_dispatch_slots;
native_routine* const exec_bank_routines = exec_dispatch_slots + EXEC_PROM_SLOTS;
native_routine* const exec_sysrom_routines = exec_dispatch_slots + EXEC_PROM_SLOTS + EXEC_BANK_SLOTS;
uint8_t profile_miss_bitmap[EXEC_MISS_BITMAP_BYTES];

int exec_interp_only;

// The block d..stopped is copied as a unit, so every field must sit at the same distance from
// d in both records.
#define EXEC_SAME_OFFSET(field)                                                                  \
    static_assert(offsetof(cpu_state_type, field) - offsetof(cpu_state_type, d) ==               \
                      offsetof(cpu_regs, field),                                                 \
                  "cpu_state and cpu_regs disagree on " #field)
EXEC_SAME_OFFSET(a);
EXEC_SAME_OFFSET(other_sp);
EXEC_SAME_OFFSET(pc);
EXEC_SAME_OFFSET(x);
EXEC_SAME_OFFSET(n);
EXEC_SAME_OFFSET(z);
EXEC_SAME_OFFSET(v);
EXEC_SAME_OFFSET(c);
EXEC_SAME_OFFSET(s);
EXEC_SAME_OFFSET(t);
EXEC_SAME_OFFSET(int_mask);
EXEC_SAME_OFFSET(stopped);
#undef EXEC_SAME_OFFSET

void exec_regs_save(cpu_regs* out)
{
    std::memcpy(out, &cpu_state.d, EXEC_REGS_BYTES);
}

void exec_regs_load(const cpu_regs* in)
{
    std::memcpy(&cpu_state.d, in, EXEC_REGS_BYTES);
}

static uint16_t sr_from_fields(uint8_t t, uint8_t s, uint8_t mask, uint8_t x, uint8_t n,
                               uint8_t z, uint8_t v, uint8_t c)
{
    return static_cast<uint16_t>(t << 15 | s << 13 | mask << 8 | x << 4 | n << 3 | z << 2 |
                                 v << 1 | c);
}

uint16_t exec_sr_pack(void)
{
    const cpu_state_type& r = cpu_state;
    return sr_from_fields(r.t, r.s, r.int_mask, r.x, r.n, r.z, r.v, r.c);
}

uint16_t exec_regs_sr_pack(const cpu_regs* r)
{
    return sr_from_fields(r->t, r->s, r->int_mask, r->x, r->n, r->z, r->v, r->c);
}

void exec_sr_unpack(uint16_t sr)
{
    cpu_state.t = (sr >> 15) & 1;
    cpu_state.s = (sr >> 13) & 1;
    cpu_state.int_mask = (sr >> 8) & 7;
    cpu_state.x = (sr >> 4) & 1;
    cpu_state.n = (sr >> 3) & 1;
    cpu_state.z = (sr >> 2) & 1;
    cpu_state.v = (sr >> 1) & 1;
    cpu_state.c = sr & 1;
}

// Bit 0 and bits 24 to 31 never matter; work RAM, the input/output range, palette, backup RAM
// and open bus have no slot.
native_routine* exec_native_slot(uint32_t pc)
{
    uint32_t b = pc & 0xFFFFFEu;
    if ((pc & 0xF00000u) == 0)
        return &exec_prom_routines[b >> 1];
    if ((pc & 0xE00000u) != 0 && b < 0x300000u)
        return &exec_bank_routines[(b - 0x200000u) >> 1];
    if (b - 0xC00000u <= 0xFFFFFu)
        return &exec_sysrom_routines[(b >> 1) & 0xFFFFu];
    return nullptr;
}

void exec_init(const native_entry* entries, size_t count, int interp_only)
{
    std::memset(exec_dispatch_slots, 0, sizeof exec_dispatch_slots);
    std::memset(profile_miss_bitmap, 0, sizeof profile_miss_bitmap);
    exec_interp_only = interp_only;
    for (size_t i = 0; i < count; i++) {
        native_routine* slot = exec_native_slot(static_cast<uint32_t>(entries[i].address));
        if (slot != nullptr)
            *slot = entries[i].routine;
    }
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
}

void exec_reset_cpu(void)
{
    std::memset(&cpu_state.d, 0, EXEC_REGS_BYTES);
    cpu_state.s = 1;
    cpu_state.int_mask = 7;
    cpu_state.a[7] = exec_read32(0);
    cpu_state.pc = exec_read32(4);
}
