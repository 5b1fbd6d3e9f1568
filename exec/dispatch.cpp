// The dispatcher and the run-until scheduler. The dispatcher runs the 68000 up to a cycle
// limit: it delivers a pending interrupt, idles while the CPU is stopped, calls the native
// routine of the current PC, or lets the interpreter run where no routine may. The scheduler
// runs to a target in pieces cut at the raster-timer and watchdog deadlines.
#include "audio/audio.h"
#include "exec/exec_internal.h"
#include "interp_stop.h"
#include "m68k.h"
#include "startup/runtime.h"
#include "video/video.h"

enum { INTERP_SLICE_MAX = 100000, INTERRUPT_ENTRY_CYCLES = 44 };

// Autovectored interrupt entry of level L. The request's bit stays set in irq_pending: the
// game's handler clears it by its acknowledge write, and the raised mask keeps the same level
// out until then.
static void deliver_interrupt(int level)
{
    cpu_state.stopped = 0;
    uint16_t old = exec_sr_pack();
    exec_write_sr(static_cast<uint16_t>(((level | 0x20) << 8) | (old & 0x58FF)));
    cpu_state.a[7] -= 4;
    exec_write32(cpu_state.a[7], cpu_state.pc);
    cpu_state.a[7] -= 2;
    exec_mem_write16(cpu_state.a[7], old);
    uint32_t handler = exec_read32(0x60 + 4 * static_cast<uint32_t>(level));
    cpu_state.cycles += INTERRUPT_ENTRY_CYCLES;
    cpu_state.pc = handler;
}

static void call_routine(native_routine routine)
{
    uint64_t before = cpu_state.instructions;
    if (verify_enabled)
        verify_block(routine);
    else
        routine();
    exec_native_instructions += cpu_state.instructions - before;
    exec_native_blocks += 1;
}

// Interpreter-only mode: slices of at most 100,000 cycles until the limit or a STOP. A limit
// lowered meanwhile ends the running slice through m68k_end_timeslice.
static void interp_run_slices(void)
{
    while (cpu_state.cycles < cpu_state.cycle_limit && !interp_is_stopped()) {
        int64_t n = cpu_state.cycle_limit - cpu_state.cycles;
        if (n > INTERP_SLICE_MAX)
            n = INTERP_SLICE_MAX;
        exec_interp_execute(static_cast<int>(n));
    }
}

// Mixed mode: one instruction at a time until the PC reaches an address that a routine may
// run, the limit is reached or the CPU stops. A forward move of at most 10 bytes (the longest
// 68000 instruction) is falling through; any other change of PC is a jump to a possible entry
// point and is offered to the misses list.
static void interp_run_steps(void)
{
    uint32_t start = cpu_state.pc;
    uint32_t prev = start;
    uint64_t first = exec_interp_instructions;
    profile_record_miss(start);
    if (cpu_state.cycles < cpu_state.cycle_limit) {
        for (;;) {
            if (interp_is_stopped())
                break;
            exec_interp_execute(1);
            exec_interp_instructions += 1;
            uint32_t p = m68k_get_reg(nullptr, M68K_REG_PC);
            if (exec_routine_at(p) != nullptr)
                break;
            if (p < prev || p > prev + 10)
                profile_record_miss(p);
            prev = p;
            if (cpu_state.cycles >= cpu_state.cycle_limit)
                break;
        }
    }
    profile_add_run(start, exec_interp_instructions - first);
}

void exec_run(int64_t limit)
{
    cpu_state.cycle_limit = limit;
    if (cpu_state.cycles >= limit)
        return;
    while (cpu_state.cycles < cpu_state.cycle_limit) {
        int level = exec_pending_level();
        if (level > cpu_state.int_mask)
            deliver_interrupt(level);
        if (cpu_state.stopped) {
            cpu_state.cycles = cpu_state.cycle_limit;
            return;
        }
        native_routine routine = exec_interp_only ? nullptr : exec_routine_at(cpu_state.pc);
        if (routine != nullptr) {
            call_routine(routine);
            continue;
        }
        exec_state_to_interp();
        if (exec_interp_only)
            interp_run_slices();
        else
            interp_run_steps();
        exec_state_from_interp();
    }
}

// The machine reset on watchdog expiry: the same calls as the reset at start-up, but the clock
// and the frame schedule run on.
static void watchdog_reset(void)
{
    irq_pending = IRQ_RESET;
    bus_map_reset();
    video_chip_reset();
    video_set_palette_bank(0);
    video_set_fix_source(1);
    audio_select_rom(1);
    audio_reset();
    exec_reset_cpu();
    watchdog_deadline = cpu_state.cycles + RUNTIME_WATCHDOG_PERIOD;
}

void exec_run_until(int64_t target)
{
    while (cpu_state.cycles < target) {
        int64_t t = target;
        int64_t timer = video_get_timer_deadline();
        if (timer < t)
            t = timer;
        if (watchdog_deadline < t)
            t = watchdog_deadline;
        if (t > cpu_state.cycles)
            exec_run(t);
        if (cpu_state.cycles >= video_get_timer_deadline())
            video_timer_fire();
        if (cpu_state.cycles >= watchdog_deadline)
            watchdog_reset();
    }
}

void exec_lower_limit(int64_t deadline)
{
    if (deadline >= cpu_state.cycle_limit)
        return;
    cpu_state.cycle_limit = deadline;
    if (exec_interp_holds_cpu)
        m68k_end_timeslice();
}

void exec_update_irq(void)
{
    if (exec_interp_holds_cpu)
        m68k_set_irq(static_cast<unsigned>(exec_pending_level()));
}
