// A scripted stand-in for the interpreter: registers with the library's stack-pointer rules
// (A7 is the active one, USP and ISP name the user and supervisor ones), and instructions
// supplied by the test as a step function.
#include <cstdio>
#include <cstring>

#include "interp_stop.h"
#include "m68k.h"
#include "tests/exec/exec_fakes.h"
#include "tests/exec/exec_test_support.h"

int (*fake_m68k_step)(void);
std::vector<fake_set_reg> fake_m68k_set_regs;
std::vector<int> fake_m68k_execute_requests;
std::vector<unsigned> fake_m68k_irqs;
int fake_m68k_end_timeslices;
int fake_m68k_stop_calls;
int fake_m68k_init_calls;

static unsigned regs[16]; // D0-D7, A0-A6 (A7 lives in usp or isp)
static unsigned usp, isp, pc, sr;
static int stopped, end_slice;

void fake_m68k_reset(void)
{
    std::memset(regs, 0, sizeof regs);
    usp = isp = pc = sr = 0;
    stopped = end_slice = 0;
    // No step is left after this, so one must be installed before the next m68k_execute;
    // test_interp_reset does that.
    fake_m68k_step = nullptr;
    fake_m68k_set_regs.clear();
    fake_m68k_execute_requests.clear();
    fake_m68k_irqs.clear();
    fake_m68k_end_timeslices = fake_m68k_stop_calls = fake_m68k_init_calls = 0;
}

// Sets the same flag as interp_set_stopped but leaves the counter alone, so fake_m68k_stop_calls
// tells only of stops requested through that function.
void fake_m68k_stop(void)
{
    stopped = 1;
}

static int supervisor(void)
{
    // S is bit 13 of SR: 0x2000 gives 1, 0x0700 gives 0.
    return (sr >> 13) & 1;
}

void m68k_init(void)
{
    fake_m68k_init_calls++;
}

void m68k_set_cpu_type(unsigned int) {}

static int cycles_used; // of the running m68k_execute, up to the step in progress

int m68k_execute(int num_cycles)
{
    fake_m68k_execute_requests.push_back(num_cycles);
    // Cleared at the start, so a request to end the slice made before this call does not cut it
    // short.
    end_slice = 0;
    cycles_used = 0;
    // The test comes after the step, so one instruction runs even for a request of 0 or a stopped
    // core. The last step may overshoot: a request of 5 with 4-cycle steps returns 8.
    do
        cycles_used += fake_m68k_step();
    while (cycles_used < num_cycles && !end_slice && !stopped);
    return cycles_used;
}

int m68k_cycles_run(void)
{
    return cycles_used;
}

void m68k_end_timeslice(void)
{
    fake_m68k_end_timeslices++;
    end_slice = 1;
}

void m68k_set_irq(unsigned int level)
{
    // Only noted: this core never enters an interrupt by itself, whatever the level and the mask.
    fake_m68k_irqs.push_back(level);
}

unsigned int m68k_get_reg(void*, m68k_register_t reg)
{
    // The library numbers D0 to A6 from 0 to 14, so the register number is the index.
    if (reg <= M68K_REG_A6)
        return regs[reg];
    switch (reg) {
    case M68K_REG_A7:
    case M68K_REG_SP:
        // A7 follows the S bit of the moment, so writing SR can change which stack pointer a later
        // A7 access reaches.
        return supervisor() ? isp : usp;
    case M68K_REG_PC:
        return pc;
    case M68K_REG_SR:
        return sr;
    case M68K_REG_USP:
        return usp;
    case M68K_REG_ISP:
        return isp;
    default:
        return 0;
    }
}

void m68k_set_reg(m68k_register_t reg, unsigned int value)
{
    // Noted before the value is stored; the PC moves that script_step makes are therefore in the
    // list too.
    fake_m68k_set_regs.push_back({reg, value});
    if (reg <= M68K_REG_A6) {
        regs[reg] = value;
        return;
    }
    switch (reg) {
    case M68K_REG_A7:
    case M68K_REG_SP:
        (supervisor() ? isp : usp) = value;
        break;
    case M68K_REG_PC:
        pc = value;
        break;
    case M68K_REG_SR:
        sr = value & 0xFFFF;
        break;
    case M68K_REG_USP:
        usp = value;
        break;
    case M68K_REG_ISP:
        isp = value;
        break;
    default:
        break;
    }
}

unsigned int m68k_disassemble(char* str_buff, unsigned int address, unsigned int)
{
    std::snprintf(str_buff, 128, "dc.w $%04X", m68k_read_disassembler_16(address));
    return 2;
}

void interp_set_stopped(void)
{
    fake_m68k_stop_calls++;
    stopped = 1;
}

void interp_clear_stopped(void)
{
    stopped = 0;
}

int interp_is_stopped(void)
{
    return stopped;
}

// ---- Scripted programs ----

int script_steps;
std::vector<uint32_t> script_trace;
static std::vector<script_insn> script;

static int script_step(void)
{
    uint32_t pc = m68k_get_reg(nullptr, M68K_REG_PC);
    script_steps++;
    // The PC is noted before the lookup, so addresses outside the script are in the trace as well.
    script_trace.push_back(pc);
    for (const script_insn& insn : script) {
        if (insn.pc != pc)
            continue;
        // The PC moves on before the effect runs, so an effect can set a different PC and have it
        // stay.
        m68k_set_reg(M68K_REG_PC, insn.next);
        if (insn.effect)
            insn.effect();
        return insn.cycles;
    }
    m68k_set_reg(M68K_REG_PC, pc + 2);
    return 4;
}

void script_set(const std::vector<script_insn>& program)
{
    script = program;
    fake_m68k_step = script_step;
}

void test_interp_reset(void)
{
    fake_m68k_reset();
    script.clear();
    script_steps = 0;
    script_trace.clear();
    // Has to follow fake_m68k_reset, which clears the step pointer.
    fake_m68k_step = script_step;
}
