// Runs the single-instruction 68000 test vectors (the first 200 cases of each instruction
// file) through the interpreter with flat memory, comparing registers, status register,
// memory and cycles. Cases with an address error are skipped (the interpreter has none);
// where the interpreter's defined results deliberately differ from the vectors (flags the
// 68000 leaves undefined, table times of data-dependent instructions and of exceptions),
// the exemption table below says what is not compared, which table time is expected instead
// of the vectors' time, and why.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <string>
#include <vector>

#include "interp_stop.h"
#include "m68k.h"
#include "m68k_test_bus.h"
#include "m68k_timing.h"

namespace {

struct vec_state {
    uint32_t d[8], a[7], usp, ssp, sr, pc;
};

struct vec_case {
    std::string name;
    vec_state init, fin;
    std::vector<std::pair<uint32_t, uint32_t>> init_ram, final_ram;
    uint32_t prefetch[2] = {0, 0};  // the opcode and the word after it
    int addr_error = 0;
    int cycles = 0;
};

// The vector subset is kept in the repository, so a fresh clone tests with it.
std::string vector_dir()
{
    return QUILLON_TEST_SOURCE_DIR "/tests/data/m68000";
}

void parse_state(std::istringstream &in, vec_state *s)
{
    uint32_t *v[19];
    for (int i = 0; i < 8; i++)
        v[i] = &s->d[i];
    for (int i = 0; i < 7; i++)
        v[8 + i] = &s->a[i];
    v[15] = &s->usp;
    v[16] = &s->ssp;
    v[17] = &s->sr;
    v[18] = &s->pc;
    for (uint32_t *p : v)
        in >> std::hex >> *p;
}

void parse_ram(std::istringstream &in, std::vector<std::pair<uint32_t, uint32_t>> *ram)
{
    std::string item;
    while (in >> item) {
        size_t colon = item.find(':');
        ram->push_back({(uint32_t)std::stoul(item.substr(0, colon), nullptr, 16),
                        (uint32_t)std::stoul(item.substr(colon + 1), nullptr, 16)});
    }
}

bool read_cases(const std::string &path, std::vector<vec_case> *cases)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return false;
    char line[65536];
    vec_case c;
    while (gzgets(f, line, sizeof line)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        std::istringstream in(s);
        std::string key;
        in >> key;
        if (key == "test") {
            c = vec_case();
            c.name = s.substr(5);
        } else if (key == "init") {
            parse_state(in, &c.init);
        } else if (key == "final") {
            parse_state(in, &c.fin);
        } else if (key == "init_ram") {
            parse_ram(in, &c.init_ram);
        } else if (key == "final_ram") {
            parse_ram(in, &c.final_ram);
        } else if (key == "init_prefetch") {
            in >> std::hex >> c.prefetch[0] >> c.prefetch[1];
        } else if (key == "addr_error") {
            in >> c.addr_error;
        } else if (key == "cycles") {
            in >> std::dec >> c.cycles;
        } else if (key == "end") {
            cases->push_back(c);
        }
    }
    gzclose(f);
    return true;
}

// ---- what is not compared, and why ---------------------------------------------------------

enum : uint32_t { SR_C = 1, SR_V = 2, SR_Z = 4, SR_N = 8 };

typedef std::vector<test_access> access_log;

bool always(const vec_case &, const access_log &)
{
    return true;
}

// The case ends in an exception handler: a frame was pushed on the supervisor stack.
bool takes_exception(const vec_case &c, const access_log &)
{
    return c.fin.ssp != c.init.ssp && (c.fin.sr & 0x2000) && c.final_ram.size() > c.init_ram.size();
}

bool divide_overflow(const vec_case &c, const access_log &)
{
    return (c.fin.sr & SR_V) != 0;
}

bool chk_in_range(const vec_case &c, const access_log &log)
{
    return !takes_exception(c, log);
}

// BCHG, BCLR, BSET on a data register take 2 cycles less on the 68000 when the bit number is
// below 16; the table holds the documented (maximum) time.
bool bit_register_low(const vec_case &c, const access_log &)
{
    uint32_t op = c.prefetch[0];
    if ((op >> 3) & 7)
        return false;
    uint32_t bit = (op & 0x100) ? c.init.d[(op >> 9) & 7] : c.prefetch[1];
    return (bit & 31) < 16;
}

bool nondecimal(uint32_t b)
{
    return (b & 0x0F) > 9 || (b >> 4) > 9;
}

// The byte operands of ABCD, SBCD and NBCD: registers from the opcode, memory operands as
// the instruction read them.
std::vector<uint32_t> decimal_operands(const vec_case &c, const access_log &log)
{
    uint32_t op = c.prefetch[0];
    std::vector<uint32_t> v;
    bool nbcd = (op & 0xFFC0) == 0x4800;
    bool memory = nbcd ? ((op >> 3) & 7) != 0 : (op & 8) != 0;
    if (!memory) {
        v.push_back(c.init.d[op & 7] & 0xFF);
        if (!nbcd)
            v.push_back(c.init.d[(op >> 9) & 7] & 0xFF);
        return v;
    }
    for (const test_access &a : log)
        if (a.kind == 'r' && a.size == 1 && v.size() < (nbcd ? 1u : 2u))
            v.push_back(a.value);
    return v;
}

// The interpreter's decimal correction steps, by which a byte with a digit above 9 (which has
// no decimal meaning) gets a defined result: the result byte, whether it is stored, and the
// flags X, N, Z, C (V is exempt above).
struct decimal_result {
    uint32_t r;
    bool stored;
    uint32_t sr;
};

decimal_result decimal_reference(uint32_t op, uint32_t s, uint32_t d, uint32_t sr)
{
    uint32_t x = (sr >> 4) & 1, t, c;
    bool stored = true;
    if ((op & 0xFFC0) == 0x4800) {  // NBCD: 0 - s - X
        t = (0x9A - s - x) & 0xFF;
        stored = t != 0x9A;
        c = stored;
        if (stored && (t & 0x0F) == 0x0A)
            t = ((t & 0xF0) + 0x10) & 0xFF;
    } else if ((op & 0xF000) == 0xC000) {  // ABCD: d + s + X
        t = (s & 0x0F) + (d & 0x0F) + x;
        if (t > 9)
            t += 6;
        t += (s & 0xF0) + (d & 0xF0);
        c = t > 0x99;
        if (c)
            t -= 0xA0;
    } else {  // SBCD: d - s - X
        t = (d & 0x0F) - (s & 0x0F) - x;
        if (t > 9)
            t -= 6;
        t += (d & 0xF0) - (s & 0xF0);
        c = t > 0x99;
        if (c)
            t += 0xA0;
    }
    t &= 0xFF;
    uint32_t z = t != 0 ? 0 : (sr & SR_Z);
    return {t, stored, (c ? 0x11u : 0u) | ((t & 0x80) ? SR_N : 0u) | z};
}

// The result byte that the vectors give, from the destination register or from memory at the
// address that the instruction read its destination from.
bool vector_result(const vec_case &c, const access_log &log, uint32_t *r)
{
    uint32_t op = c.prefetch[0];
    bool nbcd = (op & 0xFFC0) == 0x4800;
    bool memory = nbcd ? ((op >> 3) & 7) != 0 : (op & 8) != 0;
    if (!memory) {
        *r = c.fin.d[nbcd ? op & 7 : (op >> 9) & 7] & 0xFF;
        return true;
    }
    int n = 0;
    for (const test_access &a : log) {
        if (a.kind != 'r' || a.size != 1 || ++n != (nbcd ? 1 : 2))
            continue;
        for (auto &b : c.final_ram)
            if (b.first == a.address) {
                *r = b.second;
                return true;
            }
    }
    return false;
}

// Decimal arithmetic with a digit above 9 where the vectors' model ends with another result
// byte or other X, N, Z, C than the interpreter's correction steps give.
bool decimal_invalid_digit(const vec_case &c, const access_log &log)
{
    std::vector<uint32_t> v = decimal_operands(c, log);
    bool invalid = false;
    for (uint32_t b : v)
        invalid |= nondecimal(b);
    if (!invalid)
        return false;
    uint32_t op = c.prefetch[0], got;
    decimal_result want = decimal_reference(op, v[0], v.size() > 1 ? v[1] : 0, c.init.sr);
    if (!vector_result(c, log, &got))
        return true;
    uint32_t d_in = v.size() > 1 ? v[1] : v[0];
    return got != (want.stored ? want.r : d_in) || (c.fin.sr & 0x1D) != want.sr;
}

struct exemption {
    const char *file;
    bool (*applies)(const vec_case &c, const access_log &log);
    uint32_t sr_ignored;  // status register bits not compared
    int table_extra;      // -1: the vectors' cycles; else the table time plus this is expected
    bool case_ignored;    // nothing compared
    const char *why;
};

const exemption exemptions[] = {
    // Multiply and divide cost their table time whatever the operands: no per-bit part.
    {"MULU", always, 0, 0, false, "MULU costs 38 + EA time for every operand"},
    {"MULS", always, 0, 0, false, "MULS costs 38 + EA time for every operand"},
    {"DIVU", always, 0, 0, false, "DIVU costs 140 + EA time for every operand"},
    {"DIVS", always, 0, 0, false, "DIVS costs 158 + EA time for every operand"},
    // On overflow the interpreter sets V and keeps N, Z and C; the 68000 leaves N and Z
    // undefined and the vectors' model also clears C.
    {"DIVU", divide_overflow, SR_N | SR_Z | SR_C, -1, false, "divide overflow keeps N, Z, C"},
    {"DIVS", divide_overflow, SR_N | SR_Z | SR_C, -1, false, "divide overflow keeps N, Z, C"},
    // CHK keeps N when no exception is raised.
    {"CHK", chk_in_range, SR_N, -1, false, "CHK keeps N when in range"},
    // Exception entry adds 34 (CHK 40) to the instruction's own table time.
    {"CHK", takes_exception, 0, 40, false, "CHK exception: table time + 40"},
    {"TRAP", always, 0, 34, false, "TRAP: table time 4 + exception 34"},
    {"TRAPV", takes_exception, 0, 34, false, "TRAPV exception: table time 4 + exception 34"},
    {"ILLEGAL_LINEA", always, 0, 34, false, "line 1010: table time 4 + exception 34"},
    {"ILLEGAL_LINEF", always, 0, 34, false, "line 1111: table time 4 (0 for coprocessor patterns) + 34"},
    // Decimal arithmetic: V follows the interpreter's own rule (undefined on the 68000).
    {"ABCD", always, SR_V, -1, false, "ABCD's undefined V"},
    {"SBCD", always, SR_V, -1, false, "SBCD's undefined V"},
    {"NBCD", always, SR_V, -1, false, "NBCD's undefined V"},
    {"ABCD", decimal_invalid_digit, 0, -1, true, "ABCD of a non-decimal digit"},
    {"SBCD", decimal_invalid_digit, 0, -1, true, "SBCD of a non-decimal digit"},
    {"NBCD", decimal_invalid_digit, 0, -1, true, "NBCD of a non-decimal digit"},
    // Data-dependent bit operation times.
    {"BCHG", bit_register_low, 0, 0, false, "BCHG Dn: table time 8 / 12"},
    {"BCLR", bit_register_low, 0, 0, false, "BCLR Dn: table time 10 / 14"},
    {"BSET", bit_register_low, 0, 0, false, "BSET Dn: table time 8 / 12"},
};

struct comparison {
    uint32_t sr_ignored = 0;
    int table_extra = -1;
    bool case_ignored = false;
};

comparison comparison_for(const std::string &file, const vec_case &c, const access_log &log)
{
    comparison cmp;
    std::string base = file.substr(0, file.find('.'));
    for (const exemption &e : exemptions) {
        if (base != e.file || !e.applies(c, log))
            continue;
        cmp.sr_ignored |= e.sr_ignored;
        if (e.table_extra >= 0)
            cmp.table_extra = e.table_extra;
        cmp.case_ignored |= e.case_ignored;
    }
    return cmp;
}

// ---- running one case ----------------------------------------------------------------------

void load_state(const vec_state &s)
{
    m68k_set_reg(M68K_REG_SR, s.sr);
    for (int i = 0; i < 8; i++)
        m68k_set_reg((m68k_register_t)(M68K_REG_D0 + i), s.d[i]);
    for (int i = 0; i < 7; i++)
        m68k_set_reg((m68k_register_t)(M68K_REG_A0 + i), s.a[i]);
    bool super = s.sr & 0x2000;
    m68k_set_reg(M68K_REG_A7, super ? s.ssp : s.usp);
    m68k_set_reg(super ? M68K_REG_USP : M68K_REG_ISP, super ? s.usp : s.ssp);
    m68k_set_reg(M68K_REG_PC, s.pc - 4);
    interp_clear_stopped();
    m68k_set_irq(0);
}

void clear_ram(const vec_case &c)
{
    for (auto &b : c.init_ram)
        test_mem[b.first] = 0;
    for (auto &b : c.final_ram)
        test_mem[b.first] = 0;
}

// Returns an empty string when the case passes, else a description of the differences;
// sets *exempt when the exemption table leaves the whole case uncompared.
std::string run_case(const std::string &file, const vec_case &c, bool *exempt)
{
    for (auto &b : c.init_ram)
        test_mem[b.first] = (uint8_t)b.second;
    load_state(c.init);
    test_log.clear();
    test_log_on = true;
    int cycles = m68k_execute(1);
    test_log_on = false;
    comparison cmp = comparison_for(file, c, test_log);
    *exempt = cmp.case_ignored;
    if (cmp.case_ignored) {
        clear_ram(c);
        return "";
    }

    std::ostringstream diff;
    diff << std::hex;
    for (int i = 0; i < 8; i++) {
        uint32_t got = m68k_get_reg(nullptr, (m68k_register_t)(M68K_REG_D0 + i));
        if (got != c.fin.d[i])
            diff << " D" << i << "=" << got << "(want " << c.fin.d[i] << ")";
    }
    for (int i = 0; i < 7; i++) {
        uint32_t got = m68k_get_reg(nullptr, (m68k_register_t)(M68K_REG_A0 + i));
        if (got != c.fin.a[i])
            diff << " A" << i << "=" << got << "(want " << c.fin.a[i] << ")";
    }
    uint32_t usp = m68k_get_reg(nullptr, M68K_REG_USP), ssp = m68k_get_reg(nullptr, M68K_REG_ISP);
    if (usp != c.fin.usp)
        diff << " USP=" << usp << "(want " << c.fin.usp << ")";
    if (ssp != c.fin.ssp)
        diff << " SSP=" << ssp << "(want " << c.fin.ssp << ")";
    uint32_t sr = m68k_get_reg(nullptr, M68K_REG_SR);
    if ((sr & ~cmp.sr_ignored) != (c.fin.sr & ~cmp.sr_ignored))
        diff << " SR=" << sr << "(want " << c.fin.sr << ")";
    // The vectors' PC runs 4 ahead (prefetch), except after STOP, which prefetches nothing.
    bool stop = file == "STOP" && (c.init.sr & 0x2000);
    uint32_t want_pc = stop ? c.fin.pc : c.fin.pc - 4;
    uint32_t pc = m68k_get_reg(nullptr, M68K_REG_PC);
    if (pc != want_pc)
        diff << " PC=" << pc << "(want " << want_pc << ")";
    for (auto &b : c.final_ram) {
        if (test_mem[b.first] != b.second)
            diff << " [" << b.first << "]=" << (unsigned)test_mem[b.first] << "(want " << b.second << ")";
    }
    int want_cycles = c.cycles;
    if (cmp.table_extra >= 0)
        want_cycles = (int)m68k_timing_base_cycles(c.prefetch[0]) + cmp.table_extra;
    if (cycles != want_cycles)
        diff << std::dec << " cycles=" << cycles << "(want " << want_cycles << ")";
    clear_ram(c);
    return diff.str();
}

std::vector<std::string> vector_files()
{
    std::vector<std::string> names;
    DIR *d = opendir(vector_dir().c_str());
    if (!d)
        return names;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        const std::string ext = ".txt.gz";
        if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
            names.push_back(n.substr(0, n.size() - ext.size()));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

class M68kVectors : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        m68k_init();
        m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    }
};

TEST_P(M68kVectors, MatchesEveryCase)
{
    const std::string file = GetParam();
    std::vector<vec_case> cases;
    ASSERT_TRUE(read_cases(vector_dir() + "/" + file + ".txt.gz", &cases)) << file;
    ASSERT_EQ(cases.size(), 200u) << file;
    int passed = 0, skipped = 0, exempt = 0, failed = 0;
    for (const vec_case &c : cases) {
        if (c.addr_error) {
            skipped++;
            continue;
        }
        bool ex = false;
        std::string d = run_case(file, c, &ex);
        if (ex) {
            exempt++;
        } else if (d.empty()) {
            passed++;
        } else {
            failed++;
            if (failed <= 5)
                ADD_FAILURE() << file << " case " << c.name << ":" << d;
        }
    }
    std::printf("[ vectors  ] %-14s %3d passed, %3d address error, %3d exempt, %3d failed\n", file.c_str(),
                passed, skipped, exempt, failed);
    EXPECT_EQ(failed, 0) << file;
}

INSTANTIATE_TEST_SUITE_P(m68k_vectors, M68kVectors, ::testing::ValuesIn(vector_files()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

TEST(m68k_vector_files, AllFilesPresent)
{
    EXPECT_EQ(vector_files().size(), 127u) << "vector directory " << vector_dir();
}

}  // namespace
