// Verification: each native routine call runs for real with its accesses logged by the bus,
// then the interpreter replays the same number of instructions from the registers as they
// were before the call, its reads answered from the log and its writes compared with it and
// never carried out. The native result always stays in effect.
#include <cstdio>
#include <cstring>

#include "bus/bus.h"
#include "exec/exec_internal.h"
#include "exec/verify.h"
#include "interp_stop.h"
#include "m68k.h"

// Checks native routines against the interpreter, one call at a time. verify_block drives it: it
// runs the routine with bus logging on, reloads the earlier registers, then steps the interpreter
// through replay() while verify_read and verify_write walk the native log in order. They share the
// log, its position and the mismatch message through globals, so calls to verify_block cannot
// nest. A difference in accesses or registers goes to verify_report.
int verify_enabled;
int verify_replaying;
uint64_t verify_blocks;
uint64_t verify_mismatches;
int verify_bus_mismatch;
char verify_bus_message[256];
bus_log_entry* verify_log;
size_t verify_log_count;
// Entries below this index have been matched; it moves only on a match and must equal
// verify_log_count when the replay ends.
size_t verify_log_pos;
bus_log_entry verify_interp_log[VERIFY_INTERP_LOG];
size_t verify_interp_count;
uint32_t verify_pc_ring[VERIFY_PC_RING];

void verify_set_enabled(int enabled)
{
    verify_enabled = enabled;
}

static const char* access_kind(const bus_log_entry* e)
{
    return e->is_write ? "write" : "read";
}

// Goes on counting past the end of the array without storing, so readers must cap their index.
// Reads are noted before their answer is known, with value 0.
static void note_interp_access(uint8_t is_write, int size, uint32_t a, uint32_t value)
{
    if (verify_interp_count < VERIFY_INTERP_LOG) {
        bus_log_entry* e = &verify_interp_log[verify_interp_count];
        e->is_write = is_write;
        e->size = static_cast<uint8_t>(size);
        e->address = a;
        e->value = value;
    }
    verify_interp_count += 1;
}

// The bus ignores bit 0 of a word address (a long is two word accesses), and the native log
// holds what the bus saw; the interpreter hands its callbacks the address as the instruction
// formed it, so word accesses are compared with bit 0 dropped.
static uint32_t bus_address(uint32_t address, int size)
{
    // A word access at $FF100001 becomes $100000, while a byte access there becomes $100001.
    return address & (size == 1 ? 0xFFFFFFu : 0xFFFFFEu);
}

// A waiting loop moved on by whole turns makes the reads of its skipped turns only in the
// replay: the same reads of plain memory as its turns before them. So after the native log's
// last access, a read of plain memory that repeats one of the routine's own reads is answered
// from memory, which the routine did not touch after it; what it gives must still lead the
// interpreter to the native registers. Any other access after the log's end is a mismatch.
static int read_after_log(uint32_t a, int size, uint32_t* value)
{
    if (verify_log_pos < verify_log_count || verify_bus_mismatch || !bus_plain_page(a >> 16))
        return 0;
    size_t i = 0;
    while (i < verify_log_count &&
           (verify_log[i].is_write || verify_log[i].address != a || verify_log[i].size != size))
        i++;
    if (i == verify_log_count)
        return 0;
    uint16_t word = bus_peek16(a);
    *value = size == 2 ? word : (a & 1) ? (word & 0xFFu) : (uint32_t)(word >> 8);
    return 1;
}

uint32_t verify_read(uint32_t address, int size)
{
    uint32_t a = bus_address(address, size);
    note_interp_access(0, size, a, 0);
    if (verify_log_pos < verify_log_count) {
        const bus_log_entry* e = &verify_log[verify_log_pos];
        if (!e->is_write && e->address == a && e->size == size) {
            verify_log_pos += 1;
            return e->value;
        }
    }
    uint32_t value;
    if (read_after_log(a, size, &value))
        return value;
    if (verify_bus_mismatch)
        return 0;
    verify_bus_mismatch = 1;
    if (verify_log_pos < verify_log_count) {
        const bus_log_entry* e = &verify_log[verify_log_pos];
        std::snprintf(verify_bus_message, sizeof verify_bus_message,
                      "interpreter read%d $%06X where native did %s%d $%06X", size * 8, a,
                      access_kind(e), e->size * 8, e->address);
    } else {
        std::snprintf(verify_bus_message, sizeof verify_bus_message,
                      "interpreter read%d $%06X after native's last access", size * 8, a);
    }
    return 0;
}

void verify_write(uint32_t address, int size, uint32_t value)
{
    uint32_t a = bus_address(address, size);
    note_interp_access(1, size, a, value);
    if (verify_log_pos < verify_log_count) {
        const bus_log_entry* e = &verify_log[verify_log_pos];
        if (e->is_write && e->address == a && e->size == size && e->value == value) {
            verify_log_pos += 1;
            // The replay fetches the bank the native routine had selected at this point.
            if (bus_bank_register(a))
                bus_bank_write(a, (uint16_t)value);
            return;
        }
    }
    if (verify_bus_mismatch)
        return;
    verify_bus_mismatch = 1;
    if (verify_log_pos < verify_log_count) {
        const bus_log_entry* e = &verify_log[verify_log_pos];
        std::snprintf(verify_bus_message, sizeof verify_bus_message,
                      "interpreter write%d $%06X=%X where native did %s%d $%06X=%X", size * 8, a,
                      value, access_kind(e), e->size * 8, e->address, e->value);
    } else {
        std::snprintf(verify_bus_message, sizeof verify_bus_message,
                      "interpreter write%d $%06X=%X after native's last access", size * 8, a,
                      value);
    }
}

// The PC is compared in its low 24 bits only, so $FF001000 and $001000 are equal. The t and
// stopped fields are left out: a difference in them alone raises no report.
static int regs_differ(const cpu_regs* p, const cpu_regs* q)
{
    for (int i = 0; i < 8; i++)
        if (p->d[i] != q->d[i] || p->a[i] != q->a[i])
            return 1;
    return ((p->pc ^ q->pc) & 0xFFFFFFu) != 0 || p->other_sp != q->other_sp || p->x != q->x ||
           p->n != q->n || p->z != q->z || p->v != q->v || p->c != q->c || p->s != q->s ||
           p->int_mask != q->int_mask;
}

// Runs at most n instructions in the interpreter, stopping early at a STOP; returns how many
// ran. The PC of instruction i is kept at ring index i mod 48.
static uint64_t replay(uint64_t n)
{
    uint64_t i = 0;
    for (; i < n; i++) {
        if (interp_is_stopped())
            break;
        verify_pc_ring[i % VERIFY_PC_RING] = m68k_get_reg(nullptr, M68K_REG_PC);
        // The argument is a cycle budget; one cycle is used up by whichever instruction comes
        // first, so each call ends after a single instruction.
        m68k_execute(1);
    }
    return i;
}

// The bank value whose window the map shows.
static uint16_t bank_selected(void)
{
    return (uint16_t)(bus_bank_offset >> 20);
}

void verify_block(native_routine routine)
{
    uint64_t instructions_before = cpu_state.instructions;
    cpu_regs before;
    exec_regs_save(&before);
    uint16_t bank_before = bank_selected();

    bus_log_begin();
    routine();
    bus_log_entry* log = nullptr;
    size_t log_count = bus_log_end(&log);

    cpu_regs native;
    exec_regs_save(&native);
    uint64_t n = cpu_state.instructions - instructions_before;
    int64_t cycles_after = cpu_state.cycles;

    // The replay starts with the bank the routine started with and follows its bank writes, so
    // that it fetches what the 68000 would have run.
    uint16_t bank_after = bank_selected();
    bus_bank_write(BUS_BANK_REGISTER, bank_before);

    exec_regs_load(&before);
    exec_state_to_interp();
    m68k_set_irq(0);
    verify_log = log;
    verify_log_count = log_count;
    verify_log_pos = 0;
    verify_bus_mismatch = 0;
    verify_replaying = 1;
    verify_interp_count = 0;

    uint64_t replayed = replay(n);

    verify_replaying = 0;
    bus_bank_write(BUS_BANK_REGISTER, bank_after);
    exec_state_from_interp();
    cpu_regs interp;
    exec_regs_save(&interp);

    if (!verify_bus_mismatch && verify_log_pos != verify_log_count) {
        verify_bus_mismatch = 1;
        std::snprintf(verify_bus_message, sizeof verify_bus_message,
                      "interpreter made %zu accesses, native %zu", verify_log_pos,
                      verify_log_count);
    }
    if (verify_bus_mismatch || regs_differ(&native, &interp))
        verify_report(before.pc, n, &native, &interp, replayed);
    verify_blocks += 1;

    exec_regs_load(&native);
    cpu_state.cycles = cycles_after;
}

static void format_access(char* out, size_t size, const bus_log_entry* e)
{
    std::snprintf(out, size, "%s%d $%06X=%X", e->is_write ? "W" : "R", e->size * 8, e->address,
                  e->value);
}

static void report_accesses(void)
{
    // Rows pair accesses by index, and the shorter list leaves blank cells. The cap keeps i inside
    // verify_interp_log, whose count may exceed its size.
    size_t rows = verify_log_count > verify_interp_count ? verify_log_count : verify_interp_count;
    if (rows > VERIFY_INTERP_LOG)
        rows = VERIFY_INTERP_LOG;
    for (size_t i = 0; i < rows; i++) {
        char native_cell[48] = "";
        char interp_cell[48] = "";
        if (i < verify_log_count)
            format_access(native_cell, sizeof native_cell, &verify_log[i]);
        if (i < verify_interp_count)
            format_access(interp_cell, sizeof interp_cell, &verify_interp_log[i]);
        std::fprintf(stderr, "    native %-24s interp %s\n", native_cell, interp_cell);
    }
}

static void report_registers(const cpu_regs* native, const cpu_regs* interp)
{
    for (int i = 0; i < 8; i++) {
        if (native->d[i] != interp->d[i])
            std::fprintf(stderr, "  D%d native %08X interp %08X\n", i, native->d[i],
                         interp->d[i]);
        if (native->a[i] != interp->a[i])
            std::fprintf(stderr, "  A%d native %08X interp %08X\n", i, native->a[i],
                         interp->a[i]);
    }
    // Compares all 32 bits, unlike regs_differ, so once something else has set off a report this
    // line can appear for a difference in the top byte alone.
    if (native->pc != interp->pc)
        std::fprintf(stderr, "  PC native %06X interp %06X\n", native->pc, interp->pc);
    if (native->other_sp != interp->other_sp)
        std::fprintf(stderr, "  other SP native %08X interp %08X\n", native->other_sp,
                     interp->other_sp);
    uint16_t native_sr = exec_regs_sr_pack(native);
    uint16_t interp_sr = exec_regs_sr_pack(interp);
    if (native_sr != interp_sr)
        std::fprintf(stderr, "  SR native %04X interp %04X (XNZVC)\n", native_sr, interp_sr);
}

void verify_report(uint32_t entry_pc, uint64_t instructions, const cpu_regs* native,
                   const cpu_regs* interp, uint64_t replayed)
{
    // Counted before the limit is checked, so the total in profile_report includes mismatches
    // whose details were not printed.
    verify_mismatches += 1;
    if (verify_mismatches > VERIFY_MAX_REPORTS)
        return;
    std::fprintf(stderr, "[verify] MISMATCH in block entered at $%06X (%llu instructions)\n",
                 entry_pc, static_cast<unsigned long long>(instructions));
    if (verify_bus_mismatch) {
        std::fprintf(stderr, "  bus: %s\n", verify_bus_message);
        report_accesses();
    }
    report_registers(native, interp);
    // With 48 ring entries and 100 instructions replayed, j runs from 52 to 99: slots 4 to 47,
    // then 0 to 3, oldest first.
    uint64_t j = replayed > VERIFY_PC_RING ? replayed - VERIFY_PC_RING : 0;
    for (; j < replayed; j++) {
        uint32_t pc = verify_pc_ring[j % VERIFY_PC_RING];
        char text[128] = "";
        m68k_disassemble(text, pc, M68K_CPU_TYPE_68000);
        std::fprintf(stderr, "    %06X  %s\n", pc, text);
    }
}
