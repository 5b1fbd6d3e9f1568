// The recorded output of quillon-demo: SHA-256 hashes of what headless runs write (screenshots,
// the WAV file, the misses list) and of the reports they print, with and without --interp.
// The hashes are those of the program as it stands; they change only with a change that is
// meant to alter the output (and that change's commit says why). On a mismatch each case
// prints its current hashes in the table's own form, ready to be pasted over the recorded
// ones: `ctest --test-dir build -R DemoHash --output-on-failure | grep "current hashes"`.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "demo_files.h"

#if !defined(QUILLON_DEMO_PATH) || !defined(QUILLON_DEMO_BUILD_DIR)
#error "QUILLON_DEMO_PATH and QUILLON_DEMO_BUILD_DIR must name the program and the build directory"
#endif

// ---- SHA-256 ----

struct sha256_state {
    uint32_t h[8];
    uint8_t block[64];
    uint64_t length; // bytes so far
};

static const uint32_t sha256_k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

static uint32_t rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

static void sha256_block(sha256_state* s)
{
    uint32_t w[64];
    for (int i = 0; i < 16; i++)
        w[i] = (uint32_t)s->block[4 * i] << 24 | (uint32_t)s->block[4 * i + 1] << 16 |
               (uint32_t)s->block[4 * i + 2] << 8 | s->block[4 * i + 3];
    for (int i = 16; i < 64; i++) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = s->h[0], b = s->h[1], c = s->h[2], d = s->h[3];
    uint32_t e = s->h[4], f = s->h[5], g = s->h[6], h = s->h[7];
    for (int i = 0; i < 64; i++) {
        uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                      sha256_k[i] + w[i];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    s->h[0] += a;
    s->h[1] += b;
    s->h[2] += c;
    s->h[3] += d;
    s->h[4] += e;
    s->h[5] += f;
    s->h[6] += g;
    s->h[7] += h;
}

static void sha256_add(sha256_state* s, const uint8_t* data, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        s->block[s->length % 64] = data[i];
        s->length++;
        if (s->length % 64 == 0)
            sha256_block(s);
    }
}

static std::string sha256_hex(const std::vector<uint8_t>& data)
{
    sha256_state s = {{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c,
                       0x1f83d9ab, 0x5be0cd19},
                      {},
                      0};
    sha256_add(&s, data.data(), data.size());
    uint64_t bits = s.length * 8;
    uint8_t pad = 0x80;
    sha256_add(&s, &pad, 1);
    pad = 0;
    while (s.length % 64 != 56)
        sha256_add(&s, &pad, 1);
    for (int i = 7; i >= 0; i--) {
        uint8_t byte = (uint8_t)(bits >> (8 * i));
        sha256_add(&s, &byte, 1);
    }
    std::string hex;
    char digits[9];
    for (uint32_t word : s.h) {
        snprintf(digits, sizeof digits, "%08x", word);
        hex += digits;
    }
    return hex;
}

static std::vector<uint8_t> bytes_of(const char* text)
{
    return std::vector<uint8_t>(text, text + strlen(text));
}

// The standard's own examples, across the one- and two-block paddings.
TEST(Sha256, KnownDigests)
{
    struct known {
        std::vector<uint8_t> data;
        const char* digest;
    };
    const known cases[] = {
        {bytes_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {bytes_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::vector<uint8_t>(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const known& k : cases)
        EXPECT_EQ(sha256_hex(k.data), k.digest) << k.data.size() << " bytes";
}

// ---- The runs ----

// The boot and game screens show the calendar clock, so every run sees the same frozen time.
static const char fake_time[] = "2026-12-17 19:45:08";

// Coin, start, then half a game of firing and steering.
static const char game_script[] =
    "240 coin\n260 start\n270-599 a\n300-360 left\n380-470 right\n500-540 up+left\n";

enum run_kind { RUN_FILES, RUN_GAME_FILES, RUN_VERIFY, RUN_PROFILE, RUN_MISSES };

struct hash_case {
    const char* name; // also the run's file prefix
    run_kind kind;
    bool interp;
    // SHA-256 of: frames 30, 300 and 599 and the WAV (file runs), or the report on standard
    // error and, for the misses run, the misses file.
    const char* hashes[4];
};

static const hash_case cases[] = {
    {"files", RUN_FILES, false,
     {"14ef6ecff8f9506088c2790bb9d53bc3fddb3f4d0ce3ea765f47d74e738a066d",
      "321ce51be0971b67dfd8cea4b9f7d274614f654759b23fa9c654c5e2713ce90c",
      "b5861ace44ff48a0933bb0d9b0c5075f0a799ea834ff8f4706eccd211b601b5e",
      "4743c2e5b0b5d0d8d739a2c341065d4e09d102d14d995ad114d92de9b167c58b"}},
    {"files_interp", RUN_FILES, true,
     {"14ef6ecff8f9506088c2790bb9d53bc3fddb3f4d0ce3ea765f47d74e738a066d",
      "321ce51be0971b67dfd8cea4b9f7d274614f654759b23fa9c654c5e2713ce90c",
      "b5861ace44ff48a0933bb0d9b0c5075f0a799ea834ff8f4706eccd211b601b5e",
      "b4d90dc94ff868cdb4a7589a4092fd73f9205c8da91e0dfe708f757c1f5246b1"}},
    {"game", RUN_GAME_FILES, false,
     {"14ef6ecff8f9506088c2790bb9d53bc3fddb3f4d0ce3ea765f47d74e738a066d",
      "a773793ff8d34529b88b40417725602159f5d1a421150b9cddf14ae1655fc888",
      "6ed03191f69cbde586f520ff67cb924db4d7e2010adbd63fd9158835a05f7702",
      "d319a7407440b275a90318d40ac13ba3fb997e07d13d8190f832dcfef502922d"}},
    {"game_interp", RUN_GAME_FILES, true,
     {"14ef6ecff8f9506088c2790bb9d53bc3fddb3f4d0ce3ea765f47d74e738a066d",
      "a773793ff8d34529b88b40417725602159f5d1a421150b9cddf14ae1655fc888",
      "6ed03191f69cbde586f520ff67cb924db4d7e2010adbd63fd9158835a05f7702",
      "d319a7407440b275a90318d40ac13ba3fb997e07d13d8190f832dcfef502922d"}},
    {"verify", RUN_VERIFY, false,
     {"e0edc6bb76d07583c80808d7c553994c5c2df2adf21714668cf5e5b7402d1dce"}},
    {"verify_interp", RUN_VERIFY, true,
     {"c02c60ac637008db51c1feaff628dec3b3dabc794e5419847826c25fdd1170b5"}},
    {"profile", RUN_PROFILE, false,
     {"35fddeedc7c7a353a7b5dfdc73a3205d542cb2cf8a7605fe5da8ee3881cd8023"}},
    {"profile_interp", RUN_PROFILE, true,
     {"a820b41a04585596a9d984d568dadec26d12618ad4a6fea2a91d2e6790981dcf"}},
    {"misses", RUN_MISSES, false,
     {"c9ca46b9440b7b3e08d9ce9c7a911cc672a6585bcaebd139604868ce73437921",
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}},
    {"misses_interp", RUN_MISSES, true,
     {"8048e480a443eae103eec424ed39e05d7df165061e232f4f4091663edbb01e22",
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}},
};

// Names the case in the test's output instead of its bytes.
static void PrintTo(const hash_case& c, std::ostream* os)
{
    *os << c.name;
}

static const int shot_frames[3] = {30, 300, 599};

static std::string out_dir(void)
{
    return demo_out_dir(std::string(QUILLON_DEMO_BUILD_DIR), "demo_hash");
}


// The output files of a case, in the order of its hashes. The misses file and the reports are
// named relative to the run's directory, so no path of this machine enters a hashed report.
static std::vector<std::string> case_files(const hash_case& c)
{
    std::string prefix = out_dir() + "/" + c.name;
    switch (c.kind) {
    case RUN_FILES:
    case RUN_GAME_FILES:
        return {prefix + "-30.png", prefix + "-300.png", prefix + "-599.png", prefix + ".wav"};
    case RUN_MISSES:
        return {prefix + ".log", prefix + "-misses.txt"};
    default:
        return {prefix + ".log"};
    }
}

// Runs quillon-demo headless, 600 frames, from the case's directory, after removing what an
// earlier run of the case left there; returns its exit status.
static int run_case(const hash_case& c)
{
    std::string name = c.name, dir = "cd '" + out_dir() + "' && ";
    if (system((dir + "rm -f " + name + "-* " + name + ".*").c_str()) != 0)
        return -1;
    std::string cmd = dir;
    if (c.kind == RUN_PROFILE)
        cmd += "VK_PROFILE=1 ";
    // faketime -f with a plain date holds the clock there. Its library is preloaded before the
    // sanitizer's, which a sanitizer build must be told to accept.
    cmd += "ASAN_OPTIONS=verify_asan_link_order=0 FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f '" +
           std::string(fake_time) + "' '" + QUILLON_DEMO_PATH + "' --headless --rom-path '" +
           QUILLON_DEMO_BUILD_DIR + "/demo/roms' --frames 600";
    if (c.interp)
        cmd += " --interp";
    if (c.kind == RUN_FILES || c.kind == RUN_GAME_FILES) {
        for (int f : shot_frames)
            cmd += " --screenshot " + std::to_string(f) + ":" + name + "-" + std::to_string(f) +
                   ".png";
        cmd += " --wav " + name + ".wav";
    }
    if (c.kind == RUN_GAME_FILES) {
        FILE* f = fopen((out_dir() + "/" + name + "-script.txt").c_str(), "w");
        if (!f)
            return -1;
        fputs(game_script, f);
        fclose(f);
        cmd += " --input " + name + "-script.txt";
    }
    if (c.kind == RUN_VERIFY)
        cmd += " --verify";
    if (c.kind == RUN_MISSES)
        cmd += " --dump-misses " + name + "-misses.txt";
    cmd += " 2>" + name + ".log";
    int status = system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DemoHash : public ::testing::TestWithParam<hash_case> {};

TEST_P(DemoHash, OutputMatchesTheRecordedHashes)
{
    const hash_case& c = GetParam();
    ASSERT_EQ(run_case(c), 0) << "see " << out_dir() << "/" << c.name << ".log";
    std::vector<std::string> files = case_files(c);
    std::string row;
    bool same = true;
    for (size_t i = 0; i < files.size(); i++) {
        std::vector<uint8_t> data;
        ASSERT_TRUE(demo_read_whole(files[i], &data)) << files[i];
        std::string actual = sha256_hex(data);
        EXPECT_EQ(actual, c.hashes[i] ? c.hashes[i] : "") << files[i];
        same &= actual == (c.hashes[i] ? c.hashes[i] : "");
        row += (i ? ", \"" : "{\"") + actual + "\"";
    }
    if (!same)
        ADD_FAILURE() << "current hashes of " << c.name << ": " << row << "}";
}

INSTANTIATE_TEST_SUITE_P(Runs, DemoHash, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<hash_case>& info) {
                             return std::string(info.param.name);
                         });
