// Small helpers for tests that write fixture files into a fresh temporary directory (a temp_dir).
#ifndef QUILLON_TEST_FILES_H
#define QUILLON_TEST_FILES_H

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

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
