// The crash report: a fatal signal (segmentation fault, bus error, illegal instruction,
// arithmetic fault) prints the signal, the faulting instruction's address and a symbolised stack
// trace of at most 32 frames to standard error, then the process ends by that signal. The walk
// uses libunwind from the signal's register context and the names and lines come from elfutils'
// libdwfl. SIGABRT is not handled: a deliberate abort prints no report.
#include "host/crash.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <ucontext.h>
#include <unistd.h>

#define UNW_LOCAL_ONLY
#include <elfutils/libdwfl.h>
#include <libunwind.h>

enum { CRASH_MAX_FRAMES = 32, CRASH_STACK_BYTES = 256 * 1024 };

static const int crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// The handler runs here, so a stack overflow can still be reported.
static char crash_stack[CRASH_STACK_BYTES];

static Dwfl* crash_open_symbols(void)
{
    static char* debuginfo_path = nullptr;
    static const Dwfl_Callbacks callbacks = {
        dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, &debuginfo_path,
    };
    Dwfl* dwfl = dwfl_begin(&callbacks);
    if (!dwfl)
        return nullptr;
    if (dwfl_linux_proc_report(dwfl, getpid()) != 0 || dwfl_report_end(dwfl, nullptr, nullptr)) {
        dwfl_end(dwfl);
        return nullptr;
    }
    return dwfl;
}

// One frame line. For a return address (every frame but the innermost) the names and lines are
// looked up at the call instruction just before it.
static void crash_print_frame(Dwfl* dwfl, uint64_t pc, int innermost)
{
    uint64_t lookup = innermost ? pc : pc - 1;
    Dwfl_Module* mod = dwfl ? dwfl_addrmodule(dwfl, lookup) : nullptr;
    const char* name = "?";
    char* demangled = nullptr;
    unsigned long long displacement = 0;
    GElf_Off offset = 0;
    GElf_Sym sym;
    const char* raw = mod ? dwfl_module_addrinfo(mod, lookup, &offset, &sym, nullptr, nullptr,
                                                 nullptr)
                          : nullptr;
    if (raw) {
        int status = 0;
        demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
        name = demangled ? demangled : raw;
        displacement = offset + (pc - lookup);
    }
    Dwfl_Line* line = mod ? dwfl_module_getsrc(mod, lookup) : nullptr;
    int lineno = 0;
    const char* file = line ? dwfl_lineinfo(line, nullptr, &lineno, nullptr, nullptr, nullptr)
                            : nullptr;
    if (file)
        fprintf(stderr, "  %s  %s:%lu\n", name, file, (unsigned long)lineno);
    else
        fprintf(stderr, "  %s+0x%llx\n", name, displacement);
    free(demangled);
}

static void crash_report(int sig, siginfo_t* info, void* context)
{
    (void)info;
    ucontext_t* uc = (ucontext_t*)context;
    void* fault_pc = (void*)uc->uc_mcontext.gregs[REG_RIP];
    fprintf(stderr, "\n*** crash: exception %08lX at %p\n", (unsigned long)sig, fault_pc);

    Dwfl* dwfl = crash_open_symbols();
    unw_cursor_t cursor;
    if (unw_init_local2(&cursor, (unw_context_t*)uc, UNW_INIT_SIGNAL_FRAME) == 0) {
        for (int frame = 0; frame < CRASH_MAX_FRAMES; frame++) {
            unw_word_t pc = 0;
            if (unw_get_reg(&cursor, UNW_REG_IP, &pc) != 0 || pc == 0)
                break;
            crash_print_frame(dwfl, pc, frame == 0);
            if (unw_step(&cursor) <= 0)
                break;
        }
    }
    if (dwfl)
        dwfl_end(dwfl);
    fflush(stderr);
    // The handler was reset to the default on entry: the signal now ends the process.
    raise(sig);
}

void crash_handler_install(void)
{
    stack_t ss = {};
    ss.ss_sp = crash_stack;
    ss.ss_size = sizeof crash_stack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa = {};
    sa.sa_sigaction = crash_report;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : crash_signals)
        sigaction(sig, &sa, nullptr);
}
