// Small helpers for tests that write fixture files into a fresh temporary directory, which the
// test removes again (remove_temp_dir in its TearDown).
#ifndef QUILLON_TEST_FILES_H
#define QUILLON_TEST_FILES_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// A new directory under $TMPDIR (default /tmp).
inline std::string make_temp_dir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillon-test-XXXXXX";
    const char* dir = mkdtemp(&pattern[0]);
    return dir ? dir : "";
}

// Removes a directory made by make_temp_dir with everything in it.
inline void remove_temp_dir(const std::string& dir)
{
    std::error_code ignored;
    if (!dir.empty())
        std::filesystem::remove_all(dir, ignored);
}

inline void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// n bytes whose value is (seed + i) & 0xFF, so every position is recognisable.
inline std::vector<unsigned char> pattern_bytes(size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (unsigned char)(seed + i);
    return v;
}

#endif
