// A small program for the crash tests: it installs the crash handler, prints the address of the
// function that will fault, and then faults in the way named by its argument.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <pthread.h>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "host/crash.h"
#include "tests/temp_dir.h"

static volatile int probe_zero = 0, probe_seven = 7;
static int* volatile probe_null = nullptr;
static volatile int probe_depth_limit = 1 << 30; // far beyond any stack

__attribute__((noinline)) static int crash_probe_fault(const char* how)
{
    if (strcmp(how, "fpe") == 0)
        return probe_seven / probe_zero; // probe: divide
    if (strcmp(how, "ill") == 0)
        __builtin_trap(); // probe: trap
    return *probe_null; // probe: null
}

__attribute__((noinline)) static int crash_probe_recurse(int depth, const char* how)
{
    if (depth == 0)
        return crash_probe_fault(how);
    return crash_probe_recurse(depth - 1, how) + 1;
}

// Endless recursion: the stack runs out and the report must come from the alternate stack.
__attribute__((noinline)) static int crash_probe_overflow(volatile int depth)
{
    volatile char pad[512];
    pad[0] = (char)depth;
    if (depth > probe_depth_limit)
        return 0;
    return crash_probe_overflow(depth + 1) + pad[0];
}

// Touches a mapped page that lies beyond the end of its file.
__attribute__((noinline)) static int crash_probe_bus(void)
{
    std::string path = temp_root() + "/quillon-probe-XXXXXX";
    int fd = mkstemp(&path[0]);
    unlink(path.c_str());
    if (fd < 0 || ftruncate(fd, 16) != 0)
        return 1;
    volatile char* page = (volatile char*)mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0);
    return page[4096]; // probe: bus
}

// Runs an illegal instruction in a fresh anonymous page: a frame that no symbol covers.
__attribute__((noinline)) static int crash_probe_no_symbol(void)
{
    unsigned char* code = (unsigned char*)mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
                                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (code == MAP_FAILED)
        return 1;
    code[0] = 0x0F; // ud2
    code[1] = 0x0B;
    printf("code %p\n", (void*)code);
    fflush(stdout);
    return ((int (*)(void))code)();
}

// A thread that never leaves the allocator for long: blocks too large for the per-thread caches,
// so that almost every call holds the arena's lock.
static void* crash_probe_allocate(void* arg)
{
    (void)arg;
    void* blocks[16] = {};
    for (uint32_t n = 1;; n = n * 1103515245u + 12345u) {
        unsigned i = n >> 28;
        free(blocks[i]);
        blocks[i] = malloc(2048 + (n >> 16 & 0x7FFF));
    }
    return nullptr;
}

// The fault arrives while the other thread is busy in malloc and free: it is sent to that thread,
// so that the report runs where the allocator's lock is most likely held.
static int crash_probe_busy(void)
{
    pthread_t t;
    if (pthread_create(&t, nullptr, crash_probe_allocate, nullptr) != 0)
        return 1;
    usleep(100 * 1000);
    pthread_kill(t, SIGSEGV);
    pause();
    return 0;
}

int main(int argc, char** argv)
{
    const char* how = argc > 1 ? argv[1] : "null";
    crash_handler_install();
    printf("fault %p\n", (void*)crash_probe_fault);
    fflush(stdout);
    if (strcmp(how, "deep") == 0)
        return crash_probe_recurse(100, "null");
    if (strcmp(how, "overflow") == 0)
        return crash_probe_overflow(0);
    if (strcmp(how, "bus") == 0)
        return crash_probe_bus();
    if (strcmp(how, "nosym") == 0)
        return crash_probe_no_symbol();
    if (strcmp(how, "busy") == 0)
        return crash_probe_busy();
    if (strcmp(how, "abort") == 0)
        abort();
    return crash_probe_fault(how) + 2;
}
