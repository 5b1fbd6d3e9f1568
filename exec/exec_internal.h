// Internals shared by the files of the execution core: the dispatch tables, the status-register
// packing, the runtime's word and byte accesses, the interpreter hand-over, verification and
// the profile. Nothing outside exec/ includes this header (tests excepted).
#ifndef QUILLON_EXEC_INTERNAL_H
#define QUILLON_EXEC_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "bus/bus.h"
#include "exec/exec.h"
#include "generated/native_contract.h"

// ---- Dispatch tables (one slot per even address of a code window) ----

enum : uint32_t {
    EXEC_PROM_SLOTS = 0x80000,   // 0x000000-0x0FFFFF, program ROM
    EXEC_BANK_SLOTS = 0x80000,   // 0x200000-0x2FFFFF, program-ROM bank window
    EXEC_SYSROM_SLOTS = 0x10000, // 128 KB system ROM, mirrored over 0xC00000-0xCFFFFF
    EXEC_SLOT_COUNT = EXEC_PROM_SLOTS + EXEC_BANK_SLOTS + EXEC_SYSROM_SLOTS,
    EXEC_MISS_BITMAP_BYTES = EXEC_SLOT_COUNT / 8, // 0x22000
};

// The three windows are consecutive in one array, so a slot's bit number in the misses bitmap
// is its index here: program ROM 0 to 0x7FFFF, bank window 0x80000 to 0xFFFFF, system ROM
// 0x100000 to 0x10FFFF.
extern native_routine exec_dispatch_slots[EXEC_SLOT_COUNT];
extern native_routine* const exec_prom_routines;
extern native_routine* const exec_bank_routines;
extern native_routine* const exec_sysrom_routines;
extern uint8_t profile_miss_bitmap[EXEC_MISS_BITMAP_BYTES];

extern int exec_interp_only;

static inline uint32_t exec_slot_bit(const native_routine* slot)
{
    return static_cast<uint32_t>(slot - exec_dispatch_slots);
}

// The routine that may run at pc, or null. Besides "a slot holding a routine" it refuses
// - any PC with bit 0 or one of bits 24 to 31 set: the slot rule ignores those bits but a
//   routine's entry switch compares all 32, so the routine would end in exec_fatal_entry. The
//   interpreter runs such a PC instead (it ignores bits 24 to 31 itself) until control comes
//   back to a plain 24-bit even address;
// - while the window shows other bytes than the first bank's, every PC of the bank window
//   0x200000 to 0x2FFFFF: the window's routines were translated from the first bank, so only
//   the interpreter, which executes the bytes of the bank actually selected, may run there. A
//   bank value that shows the first bank's bytes again (a second ROM smaller than the window's
//   eight banks wraps) runs natively;
// - a PC in the system ROM's mirrors beyond its first 128 KB: routines hold the first copy's
//   addresses, and their entry switch would not accept a mirror's.
static inline native_routine exec_routine_at(uint32_t pc)
{
    if ((pc & 0xFF000001u) != 0)
        return nullptr;
    if ((pc & 0xF00000u) == 0)
        return exec_prom_routines[pc >> 1];
    if ((pc & 0xF00000u) == 0x200000u)
        return bus_bank_shows_first ? exec_bank_routines[(pc - 0x200000u) >> 1] : nullptr;
    if ((pc & 0xFE0000u) == 0xC00000u)
        return exec_sysrom_routines[(pc >> 1) & 0xFFFFu];
    return nullptr;
}

// ---- Register file ----

// Bytes of the register block, d to stopped, inside cpu_state and in a cpu_regs record.
enum : size_t { EXEC_REGS_BYTES = offsetof(cpu_regs, stopped) + 1 };

void exec_regs_save(cpu_regs* out);
void exec_regs_load(const cpu_regs* in);

// T << 15 | S << 13 | mask << 8 | X << 4 | N << 3 | Z << 2 | V << 1 | C.
uint16_t exec_sr_pack(void);
uint16_t exec_regs_sr_pack(const cpu_regs* regs);
// Stores t, s, int_mask and the condition codes; moves no stack pointer.
void exec_sr_unpack(uint16_t sr);

// 3 for IRQ_RESET, else 2 for IRQ_TIMER, else 1 for IRQ_VBLANK, else 0.
static inline int exec_pending_level(void)
{
    if (irq_pending & IRQ_RESET)
        return 3;
    if (irq_pending & IRQ_TIMER)
        return 2;
    if (irq_pending & IRQ_VBLANK)
        return 1;
    return 0;
}

// ---- The runtime's own accesses through the page tables, slow paths on a null page ----

static inline uint16_t exec_mem_read16(uint32_t address)
{
    uint32_t a = address & 0xFFFFFEu;
    const uint8_t* page = bus_read_pages[a >> 16];
    if (page == nullptr)
        return bus_read16(a);
    return static_cast<uint16_t>(page[a & 0xFFFF] << 8 | page[(a & 0xFFFF) + 1]);
}

static inline uint8_t exec_mem_read8(uint32_t address)
{
    uint32_t a = address & 0xFFFFFFu;
    const uint8_t* page = bus_read_pages[a >> 16];
    if (page == nullptr)
        return bus_read8(a);
    return page[a & 0xFFFF];
}

static inline void exec_mem_write16(uint32_t address, uint16_t value)
{
    uint32_t a = address & 0xFFFFFEu;
    uint8_t* page = bus_write_pages[a >> 16];
    if (page == nullptr) {
        bus_write16(a, value);
        return;
    }
    page[a & 0xFFFF] = static_cast<uint8_t>(value >> 8);
    page[(a & 0xFFFF) + 1] = static_cast<uint8_t>(value);
}

static inline void exec_mem_write8(uint32_t address, uint8_t value)
{
    uint32_t a = address & 0xFFFFFFu;
    uint8_t* page = bus_write_pages[a >> 16];
    if (page == nullptr) {
        bus_write8(a, value);
        return;
    }
    page[a & 0xFFFF] = value;
}

// ---- Interpreter bridge ----

// 1 while the interpreter's registers are the truth (between the two hand-overs).
extern int exec_interp_holds_cpu;

// While the dispatcher's interpreter run is inside m68k_execute, the 68000 clock is the cycle
// count at the start of the call plus what the interpreter has used so far. The data callbacks
// bring cpu_state.cycles up to that before each access, so that every device reached from
// interpreted code sees the time of the access, as it does from native code.
extern int exec_interp_clock_live;
extern int64_t exec_interp_clock_base;

// Runs the interpreter for at least n cycles with the clock kept live; returns the cycles used
// and leaves cpu_state.cycles at the call's start plus them.
int exec_interp_execute(int n);

void exec_state_to_interp(void);
void exec_state_from_interp(void);

// ---- Verification ----

enum { VERIFY_MAX_REPORTS = 20, VERIFY_INTERP_LOG = 64, VERIFY_PC_RING = 48 };

extern int verify_enabled;
extern int verify_replaying;
extern uint64_t verify_blocks;
extern uint64_t verify_mismatches;
extern int verify_bus_mismatch;
extern char verify_bus_message[256];
extern bus_log_entry* verify_log;
extern size_t verify_log_count;
extern size_t verify_log_pos;
extern bus_log_entry verify_interp_log[VERIFY_INTERP_LOG];
extern size_t verify_interp_count;
extern uint32_t verify_pc_ring[VERIFY_PC_RING];

void verify_block(native_routine routine);
uint32_t verify_read(uint32_t address, int size);
void verify_write(uint32_t address, int size, uint32_t value);
void verify_report(uint32_t entry_pc, uint64_t instructions, const cpu_regs* native,
                   const cpu_regs* interp, uint64_t replayed);

// ---- Profile and misses list ----

enum : uint32_t { PROFILE_SLOTS = 4096, PROFILE_MISSES_MAX = 65536 };

struct profile_slot {
    uint32_t pc;    // where the interpreter runs counted here started
    uint64_t count; // instructions they interpreted; 0 = free slot
};

extern profile_slot profile_table[PROFILE_SLOTS];
extern uint32_t profile_misses[PROFILE_MISSES_MAX];
extern uint64_t profile_miss_count;

void profile_add_run(uint32_t start, uint64_t count);
void profile_record_miss(uint32_t pc);
int profile_compare_u32(const void* a, const void* b);

#endif
