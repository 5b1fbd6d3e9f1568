// What the demo's end-to-end tests share: a fresh output directory per test process (CTest runs
// the cases of a file side by side) and reading a whole file back.
#ifndef QUILLON_TESTS_DEMO_FILES_H
#define QUILLON_TESTS_DEMO_FILES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

// build_dir/name/PID, made on the first call.
inline std::string demo_out_dir(const std::string& build_dir, const char* name)
{
    static std::string dir;
    if (dir.empty()) {
        dir = build_dir + "/" + name + "/" + std::to_string((long)getpid());
        std::string cmd = "mkdir -p '" + dir + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot make " << dir;
    }
    return dir;
}

inline bool demo_read_whole(const std::string& path, std::vector<uint8_t>* data)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data->insert(data->end(), buf, buf + n);
    fclose(f);
    return true;
}

#endif
