// The crash report: a fatal signal (segmentation fault, bus error, illegal instruction,
// arithmetic fault) prints the signal, the faulting instruction's address and a symbolised stack
// trace of at most 32 frames to standard error, then the process ends by that signal. The walk
// uses libunwind from the signal's register context, the names and lines come from elfutils'
// libdwfl and the names are demangled by libiberty. SIGABRT is not handled: a deliberate abort
// prints no report.
//
// The fault may come while another thread, or the faulting one, holds the allocator's or stdio's
// locks, so the handler takes none: everything it reads is opened, loaded and allocated when it
// is installed, the report is put together in static buffers and written with write(2), and an
// alarm ends the process by its signal should the report itself get stuck.
#include "host/crash.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ucontext.h>
#include <unistd.h>

#define HAVE_DECL_BASENAME 1 // libiberty's header would otherwise declare basename again
#include <libiberty/demangle.h>

#define UNW_LOCAL_ONLY
#include <elfutils/libdwfl.h>
#include <libunwind.h>

enum {
    CRASH_MAX_FRAMES = 32,
    CRASH_STACK_BYTES = 256 * 1024,
    CRASH_LINE_BYTES = 2048,
    CRASH_NAME_BYTES = 1024,
    CRASH_ALARM_SECONDS = 3,
};

static const int crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// The handler runs here, so a stack overflow can still be reported.
static char crash_stack[CRASH_STACK_BYTES];

static Dwfl* crash_dwfl = nullptr; // every module of the process, symbols and lines loaded
static char* crash_debuginfo_path = nullptr;
static volatile sig_atomic_t crash_signal = 0; // the signal being reported

// One line of the report under construction.
struct crash_text {
    char buf[CRASH_LINE_BYTES];
    size_t len;
};

static void text_put(crash_text* t, const char* s, size_t n)
{
    if (n > sizeof t->buf - t->len)
        n = sizeof t->buf - t->len;
    memcpy(t->buf + t->len, s, n);
    t->len += n;
}

static void text_str(crash_text* t, const char* s)
{
    text_put(t, s, strlen(s));
}

static void text_hex(crash_text* t, uint64_t v, int min_digits, int upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[16];
    int n = 0;
    do {
        tmp[n++] = digits[v & 15];
        v >>= 4;
    } while (v != 0);
    while (n < min_digits)
        tmp[n++] = '0';
    while (n > 0)
        text_put(t, &tmp[--n], 1);
}

static void text_dec(crash_text* t, uint64_t v)
{
    char tmp[20];
    int n = 0;
    do {
        tmp[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        text_put(t, &tmp[--n], 1);
}

static void text_write(crash_text* t)
{
    for (size_t done = 0; done < t->len;) {
        ssize_t n = write(STDERR_FILENO, t->buf + done, t->len - done);
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    t->len = 0;
}

// The demangler hands its output over in pieces, from its own stack; nothing is allocated.
struct crash_name {
    char buf[CRASH_NAME_BYTES];
    size_t len;
};

static void crash_name_piece(const char* s, size_t n, void* opaque)
{
    crash_name* name = (crash_name*)opaque;
    if (n > sizeof name->buf - 1 - name->len)
        n = sizeof name->buf - 1 - name->len;
    memcpy(name->buf + name->len, s, n);
    name->len += n;
    name->buf[name->len] = '\0';
}

// The function symbols of every module, sorted by address. The names point into the symbol
// tables that crash_dwfl keeps loaded.
struct crash_symbol {
    uint64_t start, size;
    const char* name;
    const Dwfl_Module* module;
};
static crash_symbol* crash_symbols = nullptr;
static size_t crash_symbol_count = 0, crash_symbol_room = 0;

static void crash_add_symbol(const Dwfl_Module* mod, uint64_t start, uint64_t size,
                             const char* name)
{
    if (crash_symbol_count == crash_symbol_room) {
        size_t room = crash_symbol_room ? 2 * crash_symbol_room : 4096;
        void* grown = realloc(crash_symbols, room * sizeof *crash_symbols);
        if (!grown)
            return;
        crash_symbols = (crash_symbol*)grown;
        crash_symbol_room = room;
    }
    crash_symbols[crash_symbol_count++] = {start, size, name, mod};
}

static int crash_compare_symbols(const void* a, const void* b)
{
    uint64_t x = ((const crash_symbol*)a)->start, y = ((const crash_symbol*)b)->start;
    return x < y ? -1 : x > y;
}

// The function symbol of the module that covers the address, or null. Symbols are sorted by
// start; a few that begin before the address are tried, since sizes may nest.
static const crash_symbol* crash_find_symbol(const Dwfl_Module* mod, uint64_t addr)
{
    size_t lo = 0, hi = crash_symbol_count; // the first symbol past addr is at hi
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (crash_symbols[mid].start <= addr)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (size_t i = hi; i > 0 && i + 64 > hi; i--) {
        const crash_symbol* s = &crash_symbols[i - 1];
        if (s->module == mod && addr < s->start + s->size)
            return s;
    }
    return nullptr;
}

// Loads what the lookups of one module will read, so that they find it in memory later: its
// function symbols, and the line tables of every compilation unit.
static int crash_load_module(Dwfl_Module* mod, void** userdata, const char* name, Dwarf_Addr start,
                             void* arg)
{
    (void)userdata;
    (void)name;
    (void)arg;
    int symbols = dwfl_module_getsymtab(mod);
    for (int i = 0; i < symbols; i++) {
        GElf_Sym sym;
        GElf_Addr addr;
        const char* sym_name =
            dwfl_module_getsym_info(mod, i, &sym, &addr, nullptr, nullptr, nullptr);
        int type = GELF_ST_TYPE(sym.st_info);
        if (sym_name && *sym_name && addr != 0 && sym.st_size > 0 &&
            (type == STT_FUNC || type == STT_GNU_IFUNC))
            crash_add_symbol(mod, addr, sym.st_size, sym_name);
    }
    Dwarf_Addr bias;
    if (dwfl_module_getdwarf(mod, &bias)) {
        dwfl_module_getsrc(mod, start); // the address ranges of the compilation units
        size_t lines;
        for (Dwarf_Die* cu = nullptr; (cu = dwfl_module_nextcu(mod, cu, &bias)) != nullptr;)
            dwfl_getsrclines(cu, &lines);
    }
    return DWARF_CB_OK;
}

// Debug information is taken from the modules' own files only: the build gives ours, and a
// search for the system's separate debug files (or a download of them) would add a long wait to
// every start for frames in libraries that the report can name without them.
static int crash_no_separate_debuginfo(Dwfl_Module* mod, void** userdata, const char* modname,
                                       Dwarf_Addr base, const char* file_name,
                                       const char* debuglink_file, GElf_Word debuglink_crc,
                                       char** debuginfo_file_name)
{
    (void)mod;
    (void)userdata;
    (void)modname;
    (void)base;
    (void)file_name;
    (void)debuglink_file;
    (void)debuglink_crc;
    *debuginfo_file_name = nullptr;
    return -1;
}

static Dwfl* crash_open_symbols(void)
{
    static const Dwfl_Callbacks callbacks = {
        dwfl_linux_proc_find_elf, crash_no_separate_debuginfo, nullptr, &crash_debuginfo_path,
    };
    Dwfl* dwfl = dwfl_begin(&callbacks);
    if (!dwfl)
        return nullptr;
    if (dwfl_linux_proc_report(dwfl, getpid()) != 0 || dwfl_report_end(dwfl, nullptr, nullptr)) {
        dwfl_end(dwfl);
        return nullptr;
    }
    dwfl_addrmodule(dwfl, (Dwarf_Addr)(uintptr_t)&crash_open_symbols); // builds the module table
    dwfl_getmodules(dwfl, crash_load_module, nullptr, 0);
    qsort(crash_symbols, crash_symbol_count, sizeof *crash_symbols, crash_compare_symbols);
    return dwfl;
}

// One frame line. For a return address (every frame but the innermost) the names and lines are
// looked up at the call instruction just before it.
static void crash_print_frame(uint64_t pc, int innermost)
{
    uint64_t lookup = innermost ? pc : pc - 1;
    Dwfl_Module* mod = crash_dwfl ? dwfl_addrmodule(crash_dwfl, lookup) : nullptr;
    const char* name = "?";
    uint64_t displacement = 0;
    const crash_symbol* sym = mod ? crash_find_symbol(mod, lookup) : nullptr;
    static crash_name demangled;
    if (sym) {
        demangled.len = 0;
        demangled.buf[0] = '\0';
        int ok = cplus_demangle_v3_callback(sym->name, DMGL_PARAMS | DMGL_ANSI, crash_name_piece,
                                            &demangled);
        name = ok && demangled.len ? demangled.buf : sym->name;
        displacement = pc - sym->start;
    }
    Dwfl_Line* line = mod ? dwfl_module_getsrc(mod, lookup) : nullptr;
    int lineno = 0;
    const char* file = line ? dwfl_lineinfo(line, nullptr, &lineno, nullptr, nullptr, nullptr)
                            : nullptr;
    static crash_text t;
    text_str(&t, "  ");
    text_str(&t, name);
    if (file) {
        text_str(&t, "  ");
        text_str(&t, file);
        text_str(&t, ":");
        text_dec(&t, (uint64_t)(unsigned)lineno);
    } else {
        text_str(&t, "+0x");
        text_hex(&t, displacement, 1, 0);
    }
    text_str(&t, "\n");
    text_write(&t);
}

// The report did not finish in time: the signal being reported ends the process now.
static void crash_timeout(int sig)
{
    (void)sig;
    int fatal = crash_signal;
    signal(fatal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, fatal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(fatal);
}

static void crash_report(int sig, siginfo_t* info, void* context)
{
    (void)info;
    crash_signal = sig;
    struct sigaction timeout = {};
    timeout.sa_handler = crash_timeout;
    sigemptyset(&timeout.sa_mask);
    sigaction(SIGALRM, &timeout, nullptr);
    alarm(CRASH_ALARM_SECONDS);

    ucontext_t* uc = (ucontext_t*)context;
    static crash_text t;
    text_str(&t, "\n*** crash: exception ");
    text_hex(&t, (uint64_t)(unsigned)sig, 8, 1);
    text_str(&t, " at 0x");
    text_hex(&t, (uint64_t)uc->uc_mcontext.gregs[REG_RIP], 1, 0);
    text_str(&t, "\n");
    text_write(&t);

    unw_cursor_t cursor;
    if (unw_init_local2(&cursor, (unw_context_t*)uc, UNW_INIT_SIGNAL_FRAME) == 0) {
        for (int frame = 0; frame < CRASH_MAX_FRAMES; frame++) {
            unw_word_t pc = 0;
            if (unw_get_reg(&cursor, UNW_REG_IP, &pc) != 0 || pc == 0)
                break;
            crash_print_frame(pc, frame == 0);
            if (unw_step(&cursor) <= 0)
                break;
        }
    }
    // The handler was reset to the default on entry: the signal now ends the process.
    raise(sig);
}

// One walk of the installer's own stack, so that the unwinder's first-use work is done now.
static void crash_warm_unwinder(void)
{
    unw_context_t uc;
    unw_cursor_t cursor;
    if (unw_getcontext(&uc) != 0 || unw_init_local(&cursor, &uc) != 0)
        return;
    for (int frame = 0; frame < CRASH_MAX_FRAMES && unw_step(&cursor) > 0; frame++) {
    }
}

void crash_handler_install(void)
{
    if (!crash_dwfl)
        crash_dwfl = crash_open_symbols();
    crash_warm_unwinder();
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
