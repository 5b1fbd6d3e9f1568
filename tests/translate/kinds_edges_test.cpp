// Edge cases of the helper kinds as tables, one table per group of kinds: memory and status
// register, condition codes, shifts and rotates, decimal arithmetic with multiply and divide.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

#include "kinds_host.h"

namespace {

// ---- memory, stack and status register ---------------------------------------------------

// The status register fields of cpu_state, set from and compared as a word image.
void set_fields(uint16_t sr)
{
    // Bits 14, 12, 11 and 7 to 5 have no field and are dropped, so 0xA71F is the image with every
    // field at its maximum: t and s 1, int_mask 7 and the five condition codes 1.
    cpu_state.t = (sr >> 15) & 1;
    cpu_state.s = (sr >> 13) & 1;
    cpu_state.int_mask = (sr >> 8) & 7;
    cpu_state.x = (sr >> 4) & 1;
    cpu_state.n = (sr >> 3) & 1;
    cpu_state.z = (sr >> 2) & 1;
    cpu_state.v = (sr >> 1) & 1;
    cpu_state.c = sr & 1;
}

// Inverse of set_fields for words within 0xA71F. It builds the word from the fields itself,
// without native_sr_pack, so the rows for packing and unpacking are checked against an independent
// image.
uint16_t fields(void)
{
    return (uint16_t)((cpu_state.t << 15) | (cpu_state.s << 13) | (cpu_state.int_mask << 8) | (cpu_state.x << 4) |
                      (cpu_state.n << 3) | (cpu_state.z << 2) | (cpu_state.v << 1) | cpu_state.c);
}

struct memory_row {
    const char* text;
    const char* kind;
    uint32_t a, b;          // the kind's operands
    uint32_t a7;            // the active stack pointer before
    uint16_t sr;            // the status register fields before
    // A page not listed is null in both tables, which sends the kind to the slow path for that
    // page.
    const char* mapped;     // pages present in both tables, hexadecimal
    const char* words;      // memory before: "ADDR=WORD ..."
    // 0 for kinds that return nothing, because their table entry returns 0 after the call.
    uint32_t result;
    // 0 means "unchanged from a7", so only the push and pop rows fill it in.
    uint32_t a7_after;
    // Compared in every row, so a row that starts with sr 0 and touches no flag needs 0 here as
    // well.
    uint16_t sr_after;
    // Must equal the text of slow_log_text exactly; an empty string demands that no slow call
    // happened.
    const char* log;        // the slow-path calls, in order
    // Only the words listed are checked, so an empty string checks no memory.
    const char* words_after;
};

// The long rows follow one address rule: clear bit 0, drop bits 24-31, then look up the page of
// each half separately. For the odd write at 10FFFF the halves go to 10FFFE and 110000; with only
// page 11 mapped, the first is logged and the second is not. The pop from 8000FFFE reads 00FFFE
// and 010000, but leaves the full pointer plus 4, 80010002.
const memory_row memory_rows[] = {
    {"odd word read takes the word below", "native_read16", 0x123457, 0, 0, 0, "", "123456=BEEF", 0xBEEF, 0, 0,
     "r2:123456=BEEF", ""},
    {"odd word read through a present page", "native_read16", 0x123457, 0, 0, 0, "12", "123456=BEEF", 0xBEEF, 0, 0,
     "", ""},
    {"odd word write goes to the word below", "native_write16", 0x123457, 0xCAFE, 0, 0, "", "", 0, 0, 0,
     "w2:123456=CAFE", "123456=CAFE"},
    {"odd word write through a present page", "native_write16", 0x123457, 0xCAFE, 0, 0, "12", "", 0, 0, 0, "",
     "123456=CAFE"},
    {"byte read drops bits 24-31", "native_read8", 0x01ABCDEF, 0, 0, 0, "", "ABCDEE=0042", 0x42, 0, 0,
     "r1:ABCDEF=42", ""},
    {"byte read with bits 24-31 set stays inside the 256 pages", "native_read8", 0xFFABCDEF, 0, 0, 0, "AB",
     "ABCDEE=0042", 0x42, 0, 0, "", ""},
    {"byte write drops bits 24-31", "native_write8", 0x01ABCDEF, 0x5A, 0, 0, "", "", 0, 0, 0, "w1:ABCDEF=5A",
     "ABCDEE=005A"},
    {"long read at the top wraps to address 0 for its low half", "native_read32", 0xFFFFFE, 0, 0, 0, "",
     "FFFFFE=1122 000000=3344", 0x11223344, 0, 0, "r2:FFFFFE=1122 r2:000000=3344", ""},
    {"long read across pages: only the absent page's half is slow", "native_read32", 0x10FFFE, 0, 0, 0, "10",
     "10FFFE=AAAA 110000=BBBB", 0xAAAABBBB, 0, 0, "r2:110000=BBBB", ""},
    {"long read, high half from the slow path first", "native_read32", 0x2000, 0, 0, 0, "", "2000=DEAD 2002=BEEF",
     0xDEADBEEF, 0, 0, "r2:002000=DEAD r2:002002=BEEF", ""},
    {"odd long write across pages, high half first", "native_write32", 0x10FFFF, 0x12345678, 0, 0, "11", "", 0, 0,
     0, "w2:10FFFE=1234", "10FFFE=1234 110000=5678"},
    {"long write through the slow path, high half first", "native_write32", 0x4000, 0x12345678, 0, 0, "", "", 0,
     0, 0, "w2:004000=1234 w2:004002=5678", "4000=1234 4002=5678"},
    {"push lowers the stack pointer and writes across a page", "native_push32", 0xDEADBEEF, 0, 0x00100002, 0, "",
     "", 0, 0x000FFFFE, 0, "w2:0FFFFE=DEAD w2:100000=BEEF", "0FFFFE=DEAD 100000=BEEF"},
    {"pop at an odd stack pointer reads the long below and stays odd", "native_pop32", 0, 0, 0x00002001, 0, "",
     "2000=1234 2002=5678", 0x12345678, 0x00002005, 0, "r2:002000=1234 r2:002002=5678", ""},
    {"pop keeps bits 24-31 of the stack pointer", "native_pop32", 0, 0, 0x8000FFFE, 0, "00",
     "00FFFE=CAFE 010000=F00D", 0xCAFEF00D, 0x80010002, 0, "r2:010000=F00D", ""},
    {"status word of supervisor state at mask 7", "native_sr_pack", 0, 0, 0, 0x2700, "", "", 0x2700, 0, 0x2700,
     "", ""},
    {"status word with every field at its maximum", "native_sr_pack", 0, 0, 0, 0xA71F, "", "", 0xA71F, 0, 0xA71F,
     "", ""},
    {"condition codes cleared by a word with only high bits", "native_ccr_unpack", 0xFFE0, 0, 0, 0xA71F, "", "", 0,
     0, 0xA700, "", ""},
    {"condition codes all set, the rest of the status kept", "native_ccr_unpack", 0x001F, 0, 0, 0x2300, "", "", 0,
     0, 0x231F, "", ""},
};

// googletest finds this overload through the namespace of memory_row and uses it to show the
// parameter in failure messages in place of a dump of its bytes.
void PrintTo(const memory_row& row, std::ostream* os)
{
    *os << row.kind << ": " << row.text;
}

// Puts each "ADDR=WORD" token into kinds_memory directly, without the bus functions, so the setup
// leaves no entries in slow_log. Addresses must be at most FFFFFE, since the word takes two bytes.
void load_words(const char* text)
{
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        size_t eq = tok.find('=');
        uint32_t a = (uint32_t)std::stoul(tok.substr(0, eq), nullptr, 16);
        uint32_t w = (uint32_t)std::stoul(tok.substr(eq + 1), nullptr, 16);
        // High byte at the lower address, the order in which the fake bus reads a word: 2000=DEAD
        // stores DE at 2000 and AD at 2001.
        kinds_memory[a] = (uint8_t)(w >> 8);
        kinds_memory[a + 1] = (uint8_t)w;
    }
}

class MemoryKinds : public ::testing::TestWithParam<memory_row> {};

TEST_P(MemoryKinds, GiveResultStackPointerStatusAndSlowPathCalls)
{
    const memory_row& row = GetParam();
    // The reset has to come before the pages and fields are set, because it clears both. Memory
    // needs its own call: without it a word written by an earlier row, such as 123456=CAFE, would
    // still be there and could hide a missing write.
    kinds_reset();
    kinds_clear_memory();
    std::istringstream pages(row.mapped);
    std::string p;
    while (pages >> p)
        kinds_map_page((uint32_t)std::stoul(p, nullptr, 16));
    load_words(row.words);
    cpu_state.a[7] = row.a7;
    set_fields(row.sr);
    const kind_entry* k = kind_find(row.kind);
    // Stops this row before the null pointer is used if the table has no kind of that name.
    ASSERT_NE(k, nullptr) << row.kind;
    uint64_t result = k->call(row.a, row.b);
    EXPECT_EQ(result, row.result) << row.text;
    // Falls back to the starting pointer when a7_after is 0, so rows that do not move the stack
    // also prove that a[7] was left alone.
    EXPECT_EQ(cpu_state.a[7], row.a7_after ? row.a7_after : row.a7) << row.text;
    EXPECT_EQ(fields(), row.sr_after) << row.text;
    // Comparing the whole log as text checks the number of slow calls, their size, address and
    // value, and their order at once.
    EXPECT_EQ(slow_log_text(), row.log) << row.text;
    std::istringstream after(row.words_after);
    std::string tok;
    while (after >> tok) {
        size_t eq = tok.find('=');
        uint32_t a = (uint32_t)std::stoul(tok.substr(0, eq), nullptr, 16);
        uint32_t w = (uint32_t)std::stoul(tok.substr(eq + 1), nullptr, 16);
        EXPECT_EQ((uint32_t)((kinds_memory[a] << 8) | kinds_memory[a + 1]), w) << row.text << ": word at " << tok;
    }
}

// The prefix names this suite kinds/MemoryKinds, which keeps it apart from the plain MemoryKinds
// suite of the TEST below.
INSTANTIATE_TEST_SUITE_P(kinds, MemoryKinds, ::testing::ValuesIn(memory_rows),
                         [](const ::testing::TestParamInfo<memory_row>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the index is used and not the free text of the row.
                             return "row" + std::to_string(info.index);
                         });

// Random addresses (odd ones, the last word of a page, bits 24-31 set) over random page maps:
// every word and long access follows the word rule, each half looks up its own page, and
// exactly the halves on absent pages reach the slow path, high half first.
TEST(MemoryKinds, RandomAccessesFollowTheAddressRules)
{
    kinds_reset();
    kinds_clear_memory();
    // A fixed seed makes each run use the same sequence, so a failure can be repeated. It must not
    // be 0: the shifts and exclusive ors below would then return 0 for ever.
    uint32_t seed = 0x9E3779B9u;
    auto next = [&seed]() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    // The odd step moves through pages and offsets together and hits even and odd addresses alike.
    // The bytes between stay 0 until the writes of the loop below fill some of them.
    for (uint32_t a = 0; a < (1u << 24); a += 0x1001)
        kinds_memory[a] = (uint8_t)(a * 7 + 3);
    // Neighbouring pages are listed in pairs so that a long access across a boundary can meet any
    // mix of present and absent halves. Page FF is followed by page 00 through the wrap at 24
    // bits.
    const uint32_t pages[] = {0x00, 0x01, 0x10, 0x11, 0x7F, 0x80, 0xFF};
    for (int i = 0; i < 4000; i++) {
        // Unmaps the pages and empties the log but keeps kinds_memory, so values written in
        // earlier rounds are read back in later ones. Expected values are therefore taken from
        // memory just before each read.
        kinds_reset();
        for (uint32_t p : pages)
            if (next() & 1)
                kinds_map_page(p);
        uint32_t page = pages[next() % 7];
        // One time in four the offset is forced into FFFC to FFFF, since a purely random one would
        // seldom cross a page. FFFE and FFFF cross; FFFC and FFFD end exactly at the boundary.
        uint32_t low = next() & 3 ? next() & 0xFFFF : 0xFFFC + (next() & 3);
        uint32_t address = (next() & 0xFF000000u) | (page << 16) | low;
        // Addresses of the high and low halves. For 01FFFFFF, w0 is FFFFFE and w1 wraps to 000000.
        uint32_t w0 = address & 0xFFFFFE, w1 = (address + 2) & 0xFFFFFE;
        auto word = [](uint32_t a) { return (uint32_t)((kinds_memory[a] << 8) | kinds_memory[a + 1]); };
        std::string want;
        // Uses the format of slow_log_text, so the expected and the real log can be compared as
        // strings.
        auto slow = [&want](uint32_t a, uint32_t v) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%sr2:%06X=%X", want.empty() ? "" : " ", a, v);
            want += buf;
        };
        // The high half is added first, which fixes the order that the log must show.
        if (!bus_read_pages[w0 >> 16])
            slow(w0, word(w0));
        if (!bus_read_pages[w1 >> 16])
            slow(w1, word(w1));
        uint32_t expected = (word(w0) << 16) | word(w1);
        ASSERT_EQ(kind_find("native_read32")->call(address, 0), expected) << std::hex << address;
        ASSERT_EQ(slow_log_text(), want) << std::hex << address;
        // Each kind appends to the log, so it is emptied before the next access is counted.
        slow_log.clear();
        // A byte access keeps bit 0 and loses only bits 24-31.
        uint32_t b = address & 0xFFFFFF;
        ASSERT_EQ(kind_find("native_read8")->call(address, 0), kinds_memory[b]) << std::hex << address;
        ASSERT_EQ(slow_log.size(), bus_read_pages[b >> 16] ? 0u : 1u) << std::hex << address;
        slow_log.clear();
        uint32_t value = next();
        kind_find("native_write32")->call(address, value);
        // Holds for both paths, because a mapped page points into the same kinds_memory that the
        // fake bus writes.
        ASSERT_EQ(word(w0), value >> 16) << std::hex << address;
        ASSERT_EQ(word(w1), value & 0xFFFF) << std::hex << address;
        size_t slow_writes = (bus_write_pages[w0 >> 16] ? 0u : 1u) + (bus_write_pages[w1 >> 16] ? 0u : 1u);
        ASSERT_EQ(slow_log.size(), slow_writes) << std::hex << address;
        // Order can be observed only when both halves took the slow path.
        if (slow_writes == 2) {
            EXPECT_EQ(slow_log[0].address, w0);
            EXPECT_EQ(slow_log[1].address, w1);
        }
    }
}

// ---- kinds of operands and flags ---------------------------------------------------------

struct kind_row {
    const char* kind;
    uint32_t a, b;          // (src, dst), (value, count), (divisor, register), (value, output byte)
    // Letters in any order; flags not named are cleared.
    const char* flags;      // the condition codes set before
    // For arith_divs16 and bcd_neg8, bit 32 holds what the kind returned and the low 32 bits hold
    // the value behind its pointer.
    uint64_t result;        // see kind_entry
    // Must be in the order X, N, Z, V, C, because it is compared with the string that kinds_flags
    // builds.
    const char* flags_after;
};

void PrintTo(const kind_row& row, std::ostream* os)
{
    *os << row.kind << "(0x" << std::hex << row.a << ", 0x" << row.b << std::dec << ") flags '" << row.flags << "'";
}

// Shared by the three suites below. It returns void because ASSERT_NE leaves the function with a
// plain return; that ends the row, as the callers do nothing afterwards.
void run_kind_row(const kind_row& row)
{
    kinds_reset();
    kinds_set_flags(row.flags);
    const kind_entry* k = kind_find(row.kind);
    ASSERT_NE(k, nullptr) << row.kind;
    uint64_t r = k->call(row.a, row.b);
    std::string what = std::string(row.kind) + "(" + std::to_string(row.a) + ", " + std::to_string(row.b) +
                       ") with flags '" + row.flags + "'";
    EXPECT_EQ(r, row.result) << what;
    EXPECT_EQ(kinds_flags(), row.flags_after) << what;
}

// The same kind appears in several rows, so the index is needed for unique test names:
// flags_add8_0, flags_add8_1.
std::string row_name(const char* kind, size_t index)
{
    return std::string(kind) + "_" + std::to_string(index);
}

// Operands are (src, dst), so flags_sub8 with 01 and 00 computes 00 - 01 = FF with a borrow. The
// extended kinds may clear Z but never set it: 01 - 00 - X gives 00 and shows Z only if it was set
// before. Compare and logic kinds keep X; flags_nz16 changes only N and Z.
const kind_row condition_rows[] = {
    {"flags_add8", 0x01, 0xFF, "", 0x00, "XZC"},
    {"flags_add8", 0x01, 0x7F, "XC", 0x80, "NV"},
    {"flags_add16", 0x8000, 0x8000, "", 0x0000, "XZVC"},
    {"flags_sub8", 0x01, 0x00, "", 0xFF, "XNC"},
    {"flags_sub8", 0x01, 0x80, "XC", 0x7F, "V"},
    {"flags_cmp16", 5, 5, "", 0, "Z"},
    {"flags_cmp16", 5, 5, "XNVC", 0, "XZ"},
    {"flags_subx8", 0x00, 0x01, "XZ", 0x00, "Z"},
    {"flags_subx8", 0x00, 0x01, "X", 0x00, ""},
    {"flags_subx32", 0xFFFFFFFF, 0xFFFFFFFF, "XZ", 0xFFFFFFFF, "XNC"},
    {"flags_addx8", 0xFF, 0x00, "XZ", 0x00, "XZC"},
    {"flags_addx8", 0xFF, 0x00, "X", 0x00, "XC"},
    {"flags_negx32", 0, 0, "Z", 0, "Z"},
    {"flags_negx32", 0, 0, "", 0, ""},
    {"flags_negx32", 0, 0, "XZ", 0xFFFFFFFF, "XNC"},
    {"flags_neg8", 0x80, 0, "", 0x80, "XNVC"},
    {"flags_neg8", 0, 0, "XNVC", 0, "Z"},
    {"flags_logic32", 0, 0, "XNVC", 0, "XZ"},
    {"flags_logic32", 0, 0, "", 0, "Z"},
    {"flags_nz16", 0x8000, 0, "XZVC", 0x8000, "XNVC"},
    {"flags_nz16", 0x8000, 0, "", 0x8000, "N"},
};

// Each table gets a fixture class of its own, since an instantiation runs its rows through all the
// TEST_P bodies of that class.
class ConditionKinds : public ::testing::TestWithParam<kind_row> {};
TEST_P(ConditionKinds, GiveResultAndFlags) { run_kind_row(GetParam()); }
INSTANTIATE_TEST_SUITE_P(kinds, ConditionKinds, ::testing::ValuesIn(condition_rows),
                         [](const ::testing::TestParamInfo<kind_row>& info) {
                             return row_name(info.param.kind, info.index);
                         });

// Counts at and beyond the width are the main cases. Shifting 81 right by 8 pushes out bit 7, so X
// and C are set; by 9 the last bit out is a 0. The rotates through X turn a ring one bit wider
// than the value, so counts 9, 17 and 33 restore it and leave C equal to X. shift_asl sets V if
// the sign changes on the way, as with 0001 shifted by 16.
const kind_row shift_rows[] = {
    {"shift_lsr8", 0x81, 8, "", 0x00, "XZC"},
    {"shift_lsr8", 0x81, 9, "XC", 0x00, "Z"},
    {"shift_asr8", 0x80, 8, "", 0xFF, "XNC"},
    {"shift_asr8", 0x80, 40, "", 0xFF, "XNC"},
    {"shift_asr16", 0x4000, 16, "XC", 0x0000, "Z"},
    {"shift_asl8", 0x40, 1, "XC", 0x80, "NV"},
    {"shift_asl8", 0xC0, 1, "", 0x80, "XNC"},
    {"shift_asl16", 0x0001, 16, "", 0x0000, "XZVC"},
    {"shift_asl16", 0x0000, 20, "XC", 0x0000, "Z"},
    {"shift_lsl16", 0x8001, 16, "", 0x0000, "XZC"},
    {"shift_lsl32", 0xFFFFFFFF, 33, "XC", 0, "Z"},
    {"rotate_rol8", 0x81, 8, "", 0x81, "NC"},
    {"rotate_rol8", 0x81, 8, "X", 0x81, "XNC"},
    {"rotate_ror16", 0x0001, 1, "", 0x8000, "NC"},
    {"rotate_roxr8", 0x5A, 9, "X", 0x5A, "XC"},
    {"rotate_roxr8", 0x5A, 9, "C", 0x5A, ""},
    {"rotate_roxl16", 0x1234, 17, "X", 0x1234, "XC"},
    {"rotate_roxl32", 0x80000001, 33, "X", 0x80000001, "XNC"},
    {"rotate_roxl32", 0x80000001, 33, "C", 0x80000001, "N"},
    {"rotate_roxl16", 0x8000, 1, "", 0x0000, "XZC"},
    {"rotate_roxr8", 0x03, 1, "X", 0x81, "XNC"},
    {"rotate_roxr8", 0x02, 1, "C", 0x01, ""},
};

class ShiftKinds : public ::testing::TestWithParam<kind_row> {};
TEST_P(ShiftKinds, GiveResultAndFlags) { run_kind_row(GetParam()); }
INSTANTIATE_TEST_SUITE_P(kinds, ShiftKinds, ::testing::ValuesIn(shift_rows),
                         [](const ::testing::TestParamInfo<kind_row>& info) {
                             return row_name(info.param.kind, info.index);
                         });

// Counts 0 and 64 (only the low 6 bits count) leave the value, clear C (through X: C = X),
// keep X, clear V and take N and Z from the value, for every shift and rotate kind.
TEST(ShiftKinds, CountZeroAndSixtyFourLeaveTheValue)
{
    const uint32_t values[] = {0, 1, 0x80, 0x8000, 0x80000000, 0xFFFFFFFF, 0x5A5A};
    // Walks the compiled table and picks kinds by prefix, so a shift or rotate added there is
    // covered without a change here.
    for (size_t i = 0; i < kind_entry_count; i++) {
        std::string name = kind_entries[i].name;
        if (name.rfind("shift_", 0) != 0 && name.rfind("rotate_", 0) != 0)
            continue;
        // The width comes from the end of the name: 8, 16, otherwise 32.
        int bits = name.back() == '8' ? 8 : name.substr(name.size() - 2) == "16" ? 16 : 32;
        // Width 32 is handled apart because shifting a 32-bit 1 by 32 is undefined.
        uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        bool through_x = name.find("rox") != std::string::npos;
        for (uint32_t count : {0u, 64u, 128u, 0xFFFFFFC0u}) {
            for (uint32_t value : values) {
                for (const char* in : {"", "XNZVC", "X", "VC"}) {
                    kinds_reset();
                    kinds_set_flags(in);
                    // Cutting the value to the width turns 0x8000 and 0x80000000 into 0 for the
                    // 8-bit kinds, which gives further Z cases.
                    uint32_t v = value & mask;
                    uint64_t r = kind_entries[i].call(v, count);
                    bool x = std::string(in).find('X') != std::string::npos;
                    // Built in the order of kinds_flags and never with V. For rotate_roxr8 with
                    // value 80 and flag X, the result is "XNC".
                    std::string want;
                    if (x)
                        want += 'X';
                    if ((v >> (bits - 1)) & 1)
                        want += 'N';
                    if (v == 0)
                        want += 'Z';
                    if (through_x && x)
                        want += 'C';
                    EXPECT_EQ(r, v) << name << " count " << count;
                    EXPECT_EQ(kinds_flags(), want) << name << "(" << v << ", " << count << ") flags '" << in << "'";
                }
            }
        }
    }
}

// Expected result of a kind that returned 1 and left value behind its pointer; matches with_flag
// in kinds_host.cpp. A row with a bare number expects such a kind to have returned 0.
uint64_t done(uint32_t value)
{
    return (1ull << 32) | value;
}

// The decimal kinds treat Z like the extended ones: 99 + 01 gives 00 with a carry, yet Z appears
// only if it was set before. When bcd_neg8 returns 0, the output byte keeps its 5A. Division by
// zero returns 0 and changes neither register nor flags. 100000 / 2 = 50000 does not fit a signed
// word, so V is set and the register stays; -7 / 2 gives quotient FFFD and remainder FFFF, packed
// as FFFFFFFD.
const kind_row arithmetic_rows[] = {
    {"bcd_add8", 0x01, 0x99, "", 0x00, "XC"},
    {"bcd_add8", 0x01, 0x99, "Z", 0x00, "XZC"},
    {"bcd_add8", 0x45, 0x45, "", 0x90, "NV"},
    {"bcd_add8", 0x00, 0x80, "", 0x80, "NV"},
    {"bcd_add8", 0x0F, 0x00, "", 0x15, ""},
    {"bcd_sub8", 0x01, 0x00, "", 0x99, "XNC"},
    {"bcd_sub8", 0x20, 0x10, "", 0x90, "XNVC"},
    {"bcd_neg8", 0x00, 0x5A, "", 0x5A, "N"},
    {"bcd_neg8", 0x00, 0x5A, "ZVC", 0x5A, "NZ"},
    {"bcd_neg8", 0xFF, 0x5A, "X", 0x5A, "N"},
    {"bcd_neg8", 0xFF, 0x5A, "XZVC", 0x5A, "NZ"},
    {"bcd_neg8", 0x01, 0x5A, "Z", done(0x99), "XNC"},
    {"bcd_neg8", 0x20, 0x5A, "", done(0x80), "XNVC"},
    {"arith_mulu16", 0xFFFF, 0xFFFF, "ZVC", 0xFFFE0001, "N"},
    {"arith_mulu16", 0xFFFF, 0xFFFF, "XZVC", 0xFFFE0001, "XN"},
    {"arith_mulu16", 0x0000, 0x1234, "XN", 0, "XZ"},
    {"arith_divs16", 0, 0x12345678, "XNZVC", 0x12345678, "XNZVC"},
    {"arith_divs16", 0, 0x12345678, "", 0x12345678, ""},
    {"arith_divs16", 0xFFFF, 0x80000000, "XNVC", done(0), "XZ"},
    {"arith_divs16", 2, 100000, "NZC", done(100000), "NZVC"},
    {"arith_divs16", 2, 100000, "", done(100000), "V"},
    {"arith_divs16", 2, 0xFFFFFFF9, "ZVC", done(0xFFFFFFFD), "N"},
};

class ArithmeticKinds : public ::testing::TestWithParam<kind_row> {};
TEST_P(ArithmeticKinds, GiveResultAndFlags) { run_kind_row(GetParam()); }
INSTANTIATE_TEST_SUITE_P(kinds, ArithmeticKinds, ::testing::ValuesIn(arithmetic_rows),
                         [](const ::testing::TestParamInfo<kind_row>& info) {
                             return row_name(info.param.kind, info.index);
                         });

}  // namespace
