// Linked only into the demo program: its ROM set comes with it, so the default ROM path is the
// bundled set, looked for beside the executable, wherever it is started from: in the build
// tree (demo/roms next to the program) or where it was installed (the data folder reached from
// the program's folder by QUILLON_DEMO_ROMS_FROM_BIN). It is set before main runs, because the
// generated main does nothing but call runtime_main.
#include <climits>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "generated/program.h"
#include "startup/options.h"

#ifndef QUILLON_DEMO_ROMS_FROM_BIN
#define QUILLON_DEMO_ROMS_FROM_BIN "../share/quillon/demo-roms"
#endif

static char demo_rom_dir[PATH_MAX];

// The folder of the running executable, without a trailing slash; -1 when it cannot be told.
static int executable_folder(char* out, size_t size)
{
    ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0)
        return -1;
    out[n] = '\0';
    char* slash = strrchr(out, '/');
    if (slash == nullptr)
        return -1;
    *slash = '\0';
    return 0;
}

// A folder holds the demo's ROM set when the first program ROM file of the descriptor is in it.
static int holds_the_rom_set(const char* dir)
{
    char path[PATH_MAX];
    int n = snprintf(path, sizeof path, "%s/%s", dir, built_in_game.program_roms[0].file);
    struct stat st;
    return n > 0 && (size_t)n < sizeof path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

static int find_bundled_roms(void)
{
    char folder[PATH_MAX];
    if (executable_folder(folder, sizeof folder) != 0)
        return -1;
    const char* candidates[] = {"demo/roms", QUILLON_DEMO_ROMS_FROM_BIN};
    for (const char* relative : candidates) {
        int n = snprintf(demo_rom_dir, sizeof demo_rom_dir, "%s/%s", folder, relative);
        if (n > 0 && (size_t)n < sizeof demo_rom_dir && holds_the_rom_set(demo_rom_dir)) {
            options_default_rom_path = demo_rom_dir;
            return 0;
        }
    }
    return -1;
}

// When no bundled set is found the default stays "roms" and start-up reports the missing files.
[[maybe_unused]] static const int bundled_roms_found = find_bundled_roms();
