// The profile, the misses list and its file, and the end-of-run report lines.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "exec/profile.h"
#include "exec/verify.h"
#include "tests/exec/exec_test_support.h"
#include "tests/temp_dir.h"

namespace {

// Drives the profiler's global tables directly and checks them against exact text, file contents
// and slot positions. Every test starts from the base fixture's reset, an empty misses file in its
// own temporary folder and no VK_PROFILE, because the tables and the environment outlive a single
// test. Data takes two paths: missed entry points go through profile_record_miss into the array
// and its bitmap, then are merged into the file, while interpreted runs go through profile_add_run
// into a hash table that profile_report prints. The merge and report helpers turn stderr into a
// string, so wording and order are part of what is checked.
class ExecProfile : public ExecTest {
protected:
    // The base reset comes first, since it clears the global tables. The assertion on the folder
    // comes before the first write, because with an empty folder name the list would have no
    // proper place.
    void SetUp() override
    {
        ExecTest::SetUp();
        unsetenv("VK_PROFILE");
        ASSERT_NE(tmp.path(), "");
        write_file("");
    }
    // The environment belongs to the process, so a variable set by one test would otherwise add
    // profile lines to the reports of later ones.
    void TearDown() override { unsetenv("VK_PROFILE"); }
    void write_file(const std::string& text)
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // text is in the file before the next call reads it. Opening it also truncates what was
        // there.
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string read_file(void)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        // Inserting an empty buffer sets the fail bit of s but adds nothing, so an empty or
        // missing file reads as "".
        s << in.rdbuf();
        return s.str();
    }
    // The return value is the captured text, so the status goes out through the pointer. Callers
    // preset it to -2, which is neither of the statuses 0 and -1 expected in these tests, so that
    // a stale value cannot pass for a result.
    std::string merge(int* result)
    {
        testing::internal::CaptureStderr();
        *result = profile_write_misses(path.c_str());
        return testing::internal::GetCapturedStderr();
    }
    std::string report(void)
    {
        testing::internal::CaptureStderr();
        profile_report();
        return testing::internal::GetCapturedStderr();
    }
    temp_dir tmp;
    // Must stay declared after tmp: members are initialized in order of declaration, and this
    // initializer calls tmp.
    std::string path = tmp.file("misses.txt");
};

std::vector<uint32_t> misses(void)
{
    // Copies the filled part of the global array, so a result compared later does not change with
    // further misses.
    return std::vector<uint32_t>(profile_misses, profile_misses + profile_miss_count);
}

TEST_F(ExecProfile, MissesAreRecordedOncePerSlotEvenAndNeverForRam)
{
    // Three of these are one address: 0x001000 comes twice and 0x01001000 equals it once the top
    // byte is dropped. 0x01C20400 becomes 0xC20400 in the same way and is then refused as a
    // mirror. The expected order is that of first recording, not of value.
    for (uint32_t pc : {0x001001u, 0x001000u, 0x100000u, 0x2066C6u, 0x01C20400u, 0xC00400u,
                        0x3C0000u, 0xE00000u, 0x001000u, 0x01001000u})
        profile_record_miss(pc);
    // An odd PC is no entry; 0xC20400 is a mirror of the system ROM, whose routines hold the
    // first copy's addresses; bits 24 to 31 do not matter.
    EXPECT_EQ(misses(), (std::vector<uint32_t>{0x001000, 0x2066C6, 0xC00400}));
    // One bit stands for one even address: 0x001000 / 2 is slot 0x800, which is byte 0x100, bit 0.
    // Comparing the whole byte also shows that none of the seven neighbouring slots was marked.
    EXPECT_EQ(profile_miss_bitmap[0x800 >> 3], 1u << (0x800 & 7));
    // The slot of 0xC00400: its offset 0x400 halved is 0x200, on top of the base 0x100000 where
    // the system ROM's slots begin.
    EXPECT_NE(profile_miss_bitmap[(0x100000 + 0x200) >> 3] & (1u << ((0x100000 + 0x200) & 7)), 0);
}

TEST_F(ExecProfile, TheMissesListHoldsAtMost65536AndDropsTheRest)
{
    // One address more than the list holds, all even and distinct so that none is refused for
    // another reason. The last one kept is 0x020FFE, and 0x021000 finds the list full.
    for (uint32_t i = 0; i < PROFILE_MISSES_MAX + 1; i++)
        profile_record_miss(0x1000 + 2 * i);
    EXPECT_EQ(profile_miss_count, 65536u);
    EXPECT_EQ(profile_misses[65535], 0x1000u + 2 * 65535);
    profile_record_miss(0x1000 + 2 * 65536); // seen, dropped, never offered again
    EXPECT_EQ(profile_miss_count, 65536u);
}

TEST_F(ExecProfile, RunsAreHashedWithLinearProbing)
{
    // The same hash as the table's, in wrapping 32-bit arithmetic. The low 12 bits of 0x1000 times
    // anything are 0, so home is slot 0; the multiplier is odd, so the next start that lands there
    // is 0x2000, where the search below ends.
    uint32_t home = (0x1000u * 0xFFFFF9B1u) & 0xFFF;
    // Find another start with the same home slot.
    uint32_t other = 0x1002;
    while (((other * 0xFFFFF9B1u) & 0xFFF) != home)
        other += 2;
    profile_add_run(0x1000, 5);
    profile_add_run(other, 7);
    // A start that is already in the table adds to its slot, 5 + 1 = 6, and takes no second one.
    profile_add_run(0x1000, 1);
    EXPECT_EQ(profile_table[home].pc, 0x1000u);
    EXPECT_EQ(profile_table[home].count, 6u);
    EXPECT_EQ(profile_table[(home + 1) & 0xFFF].pc, other);
    EXPECT_EQ(profile_table[(home + 1) & 0xFFF].count, 7u);
}

TEST_F(ExecProfile, AFullTableDropsTheRun)
{
    // No slot is free and none holds 0x1000, so the probe goes all the way round without finding a
    // place. It has to end there rather than circle on.
    for (uint32_t i = 0; i < PROFILE_SLOTS; i++)
        profile_table[i] = {0x500000 + i, 1};
    profile_add_run(0x1000, 9);
    uint64_t total = 0;
    for (const profile_slot& s : profile_table)
        total += s.count;
    // The sum catches both ways of going wrong: adding the run to another start's slot would raise
    // it by 9, and replacing a slot of count 1 would raise it by 8.
    EXPECT_EQ(total, PROFILE_SLOTS);
}

TEST_F(ExecProfile, CompareOrdersUnsignedValues)
{
    // The pair that a comparison by subtraction gets wrong: 1 - 0xFFFFFFFF wraps to 2, which would
    // order the smaller value after the larger.
    const uint32_t a = 1, b = 0xFFFFFFFF;
    EXPECT_EQ(profile_compare_u32(&a, &b), -1);
    EXPECT_EQ(profile_compare_u32(&b, &a), 1);
    EXPECT_EQ(profile_compare_u32(&a, &a), 0);
}

TEST_F(ExecProfile, MergeKeepsListedLinesWarnsOfOthersAndRewritesHex)
{
    write_file("# entry points\n"
               "00FEF8\n"
               "1a2b3c\n"
               "\n"
               "  0x000400 trailing words\n"
               "1000000\n"
               "zz\n"
               "00FEF8\n");
    profile_record_miss(0x00FEF8);
    // Of the three misses only this one and 0xC00400 are new. The file gives three distinct
    // addresses, as 00FEF8 is there twice, so the merged list has 3 + 2 = 5.
    profile_record_miss(0x000122);
    profile_record_miss(0xC00400);
    int result = -2;
    // New entry points are the lines the file did not list: 00FEF8 was listed.
    EXPECT_EQ(merge(&result), "warning: " + path + ":1: not an address: # entry points\n"
                              "warning: " + path + ":5: not an address:   0x000400 trailing words\n"
                              "warning: " + path + ":7: not an address: zz\n"
                              "[exec] 2 new entry points; " + path + " now lists 5\n");
    // Lines that are no address only cause warnings; the merge still counts as a success.
    EXPECT_EQ(result, 0);
    // The order is by value, not by text: 1000000 has seven digits and comes last, although as
    // text it would sort before 1A2B3C. Shorter values are padded to six digits, and the lines
    // that were warned of are gone.
    EXPECT_EQ(read_file(), "000122\n00FEF8\n1A2B3C\nC00400\n1000000\n");
}

TEST_F(ExecProfile, LongLinesAreReadWholeAndAMissingFileContributesNothing)
{
    // SetUp created the file, so it has to be removed to get the missing-file case.
    std::remove(path.c_str());
    profile_record_miss(0x000500);
    int result = -2;
    EXPECT_EQ(merge(&result), "[exec] 1 new entry points; " + path + " now lists 1\n");
    EXPECT_EQ(read_file(), "000500\n");
    // The same run merged again adds nothing.
    EXPECT_EQ(merge(&result), "[exec] 0 new entry points; " + path + " now lists 1\n");
    // Lines of 306 characters: one address after 300 zeros, and one that is none (no piece of
    // it may become an address of its own).
    std::string junk = std::string(300, 'q') + "000000";
    // In the first line the 63rd character is the 1, so a reader taking 63 characters at a time
    // would see the two addresses 1 and ABC instead of 1ABC. Writing the file anew also drops
    // 000500 from it, which is why the merge counts that miss as new again.
    write_file(std::string(62, ' ') + "1" + "ABC\n" + std::string(300, '0') + "C00300\n" +
               junk + "\n");
    EXPECT_EQ(merge(&result), "warning: " + path + ":3: not an address: " + junk + "\n"
                              "[exec] 1 new entry points; " + path + " now lists 3\n");
    EXPECT_EQ(read_file(), "000500\n001ABC\nC00300\n");
}

// The one reader of misses lists, as the merge (lenient) and the translator (strict) use it.
struct read_result {
    int status;
    std::vector<uint32_t> addresses;
    std::string messages;
};

// The callback handed to the reader, called once for each valid line. The context is the vector to
// fill, so duplicates and the order of the lines are kept.
int collect(void* context, uint32_t address)
{
    static_cast<std::vector<uint32_t>*>(context)->push_back(address);
    return 0;
}

read_result read_list(const std::string& text, int strict)
{
    read_result r;
    // The cast is needed because fmemopen takes a non-const buffer, but mode "r" only reads from
    // it. Passing the size rather than relying on a terminator lets a NUL in the text reach the
    // reader.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    testing::internal::CaptureStderr();
    // "L" is the name that the reader puts in front of the line number in its messages.
    r.status = profile_read_misses(f, "L", strict, collect, &r.addresses);
    r.messages = testing::internal::GetCapturedStderr();
    std::fclose(f);
    return r;
}

TEST(MissesListReader, OneRuleForEveryLine)
{
    const struct {
        const char* what;
        // A string with its own length, because one row has a NUL in the middle: its four bytes
        // are 5, NUL, 6 and a newline.
        std::string text;
        std::vector<uint32_t> addresses; // of every valid line
        const char* bad;                 // the first line that is no address, as shown, or null
        // Counted from 1 with blank lines included, and 0 if every line is acceptable. This field,
        // not bad, tells the two kinds of row apart: the row with the NUL has a bad line but
        // leaves bad null, as its text is not compared.
        int bad_line;
    } cases[] = {
        {"plain and upper-case", "C00300\n00fef8\n", {0xC00300, 0x00FEF8}, nullptr, 0},
        {"a byte-order mark before the first", "\xEF\xBB\xBF" "C00300\n000400\n",
         {0xC00300, 0x400}, nullptr, 0},
        {"a byte-order mark later is text", "C00300\n\xEF\xBB\xBF" "000400\n", {0xC00300},
         "\xEF\xBB\xBF" "000400", 2},
        {"white space, prefixes and CRLF", " \t0x400 \r\n0XABC\r\n\t\r\n   \n12", {0x400, 0xABC, 0x12},
         nullptr, 0},
        {"many leading zeros", std::string(40, '0') + "FFFFFFFF\n", {0xFFFFFFFF}, nullptr, 0},
        {"above 24 bits", "1000000\n", {0x1000000}, nullptr, 0},
        {"past 32 bits", "100000000\n5\n", {5}, "100000000", 1},
        {"a sign", "-5\n", {}, "-5", 1},
        {"a plus sign", "+0x700\n", {}, "+0x700", 1},
        {"two numbers", "C00300 C00302\n", {}, "C00300 C00302", 1},
        {"text after the number", "\n400 entry\n", {}, "400 entry", 2},
        {"a prefix alone", "0x\n", {}, "0x", 1},
        {"a comment", "# list\r\n500\n", {0x500}, "# list", 1},
        {"a NUL inside", std::string("5\0" "6\n", 4), {}, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each text is read twice from a fresh stream, so that both modes face the same bytes.
        // Lenient reading goes on past a bad line and still returns 0.
        read_result lenient = read_list(c.text, 0);
        read_result strict = read_list(c.text, 1);
        EXPECT_EQ(lenient.status, 0);
        EXPECT_EQ(lenient.addresses, c.addresses);
        if (c.bad_line == 0) {
            EXPECT_EQ(lenient.messages, "");
            EXPECT_EQ(strict.status, 0);
            EXPECT_EQ(strict.addresses, c.addresses);
            EXPECT_EQ(strict.messages, "");
            continue;
        }
        std::string where = "L:" + std::to_string(c.bad_line) + ": not an address: ";
        if (c.bad != nullptr) {
            // Takes the first message line with its newline. Without any newline, npos + 1 wraps
            // to 0 and the result is empty, so the comparison fails as it should.
            EXPECT_EQ(lenient.messages.substr(0, lenient.messages.find('\n') + 1),
                      "warning: " + where + c.bad + "\n");
            EXPECT_EQ(strict.messages, "error: " + where + c.bad + "\n");
        } else {
            // rfind with position 0 can match only at the very start, which makes it a test for a
            // prefix.
            EXPECT_EQ(lenient.messages.rfind("warning: " + where, 0), 0u) << lenient.messages;
            EXPECT_EQ(strict.messages.rfind("error: " + where, 0), 0u) << strict.messages;
        }
        // Strict reading stops at the line: only the addresses before it arrive.
        EXPECT_EQ(strict.status, -1);
        // Less or equal, as the bad line may come last: 100000000 before 5 leaves strict reading
        // with none of one address, while the later byte-order mark leaves it with the same single
        // address as lenient reading.
        EXPECT_LE(strict.addresses.size(), c.addresses.size());
    }
}

TEST_F(ExecProfile, AByteOrderMarkDropsNoEntry)
{
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows it. If the mark spoiled the first line, the rewrite would lose 000400 from the file.
    write_file("\xEF\xBB\xBF" "000400\r\n000500\r\n");
    profile_record_miss(0x000600);
    int result = -2;
    EXPECT_EQ(merge(&result), "[exec] 1 new entry points; " + path + " now lists 3\n");
    EXPECT_EQ(read_file(), "000400\n000500\n000600\n");
}

// Where a routine can ever be entered, as the translator decides it; the runtime lists nothing
// else.
TEST_F(ExecProfile, OnlyAddressesThatCanBeEntriesAreRecorded)
{
    // An instruction has to end inside its window. The move.l is three words long: from 0x0FFFFA
    // it ends exactly at 0x100000 and is listed, from 0x0FFFFC it would end at 0x100002 and is
    // not. Rows that run off give only the words that still fit.
    const struct {
        uint32_t pc;
        std::vector<uint16_t> words;
        int listed;
        const char* what;
    } cases[] = {
        {0x000080, {0x4E71}, 1, "the program ROM's first code address"},
        {0x00007E, {0x4E71}, 0, "page 0's vectors"},
        {0x0FFFFE, {0x4E71}, 1, "a one-word instruction at the window's end"},
        {0x0FFFFA, {0x203C, 0, 0}, 1, "move.l #imm,d0 ending at the window's end"},
        {0x0FFFFC, {0x203C, 0}, 0, "move.l #imm,d0 running off the window"},
        {0x2FFFFC, {0x203C, 0}, 0, "running off the bank window"},
        {0x2FFFFE, {0x4E75}, 1, "rts at the bank window's end"},
        {0xC1FFFC, {0x203C, 0}, 0, "running off the system ROM"},
        {0xC1FFFE, {0x4E73}, 1, "rte at the system ROM's end"},
        {0x001000, {0x4E72, 0x2000}, 0, "stop"},
        {0x001010, {0x4E70}, 0, "reset"},
        {0x001020, {0x4E76}, 0, "trapv"},
        {0x001030, {0x4E77}, 0, "rtr"},
        {0x001040, {0x4AFC}, 1, "illegal, which a routine raises"},
        {0x001050, {0xFFFF}, 1, "a line-1111 word"},
        {0x001060, {0x4E40}, 1, "trap #0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExecTest::SetUp(); // memory, misses and their bitmap cleared
        // The words must be in memory before the miss is recorded, since the verdict depends on
        // the instruction found there: 0x001000 is accepted in other tests and refused here with
        // stop.
        fake_mem_write_words(c.pc, c.words);
        profile_record_miss(c.pc);
        EXPECT_EQ(misses(), c.listed ? std::vector<uint32_t>{c.pc} : std::vector<uint32_t>{});
        // The predicate by itself has to agree with what the recorder did.
        EXPECT_EQ(profile_entry_possible(c.pc, c.words[0]), c.listed);
    }
}

TEST_F(ExecProfile, TheBankWindowIsRecordedOnlyWhileItShowsTheFirstBank)
{
    bus_bank_shows_first = 0;
    // A refused miss must leave its bitmap slot clear. If it were marked here, the same address
    // would count as already seen below and would never be listed.
    profile_record_miss(0x2066C6);
    profile_record_miss(0x001001); // odd: no entry, and its even neighbour stays unseen
    EXPECT_EQ(misses(), std::vector<uint32_t>{});
    bus_bank_shows_first = 1;
    profile_record_miss(0x2066C6);
    profile_record_miss(0x001000);
    EXPECT_EQ(misses(), (std::vector<uint32_t>{0x2066C6, 0x001000}));
}

TEST_F(ExecProfile, UnwritableFileReturnsMinusOneSilently)
{
    profile_record_miss(0x000500);
    // Starts as 0, the success value, so that the -1 has to come from the call. The merge helper
    // is of no use here because it writes to the fixture's own path.
    int result = 0;
    std::string bad = "/nonexistent-dir/misses.txt";
    testing::internal::CaptureStderr();
    result = profile_write_misses(bad.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(result, -1);
}

TEST_F(ExecProfile, ReportInInterpreterOnlyModeShowsZeroes)
{
    init({}, 1);
    verify_set_enabled(1);
    // With nothing run the share would be 0 / 0; it has to print as 0.00. The verify line appears
    // because checking was enabled above, and it comes first.
    EXPECT_EQ(report(), "[verify] 0 blocks checked, 0 mismatches\n"
                        "[exec] native blocks 0, native instructions 0, interpreted instructions 0 "
                        "(0.00% native), 0 uncovered entry points\n");
    // Even with no new entry the file is rewritten in its normal form: sorted, padded, in upper
    // case and with the duplicate removed.
    write_file("c00400\n0004\nC00400\n");
    int result = -2;
    EXPECT_EQ(merge(&result), "[exec] 0 new entry points; " + path + " now lists 2\n");
    EXPECT_EQ(read_file(), "000004\nC00400\n");
}

TEST_F(ExecProfile, ReportGivesTheShareAndWithVkProfileTheBusiestStarts)
{
    // The share is 300 / (300 + 100) = 75%. It is taken over instructions; the number of blocks
    // does not enter into it.
    exec_native_blocks = 12;
    exec_native_instructions = 300;
    exec_interp_instructions = 100;
    // Only the count is set, with no addresses behind it, as the summary prints just the number.
    profile_miss_count = 4;
    // The report prints the word found at each start, so the three starts get words that differ.
    fake_mem_write_words(0x1000, {0x4E71});
    fake_mem_write_words(0x2000, {0x4E75});
    fake_mem_write_words(0x3000, {0x6000});
    profile_add_run(0x2000, 40);
    profile_add_run(0x3000, 60);
    profile_add_run(0x1000, 40);
    profile_add_run(0x4000, 0); // a slot with a start but no count never prints
    std::string summary = "[exec] native blocks 12, native instructions 300, interpreted "
                          "instructions 100 (75.00% native), 4 uncovered entry points\n";
    EXPECT_EQ(report(), summary);
    // The report above ran without the variable and left the table as it was, so the runs are
    // still there to be printed now.
    setenv("VK_PROFILE", "", 1);
    // Equal counts print in slot order.
    bool first_lower = ((0x1000u * 0xFFFFF9B1u) & 0xFFF) < ((0x2000u * 0xFFFFF9B1u) & 0xFFF);
    std::string a = "[profile]         40 interpreted from $001000  dc.w $4E71\n";
    std::string b = "[profile]         40 interpreted from $002000  dc.w $4E75\n";
    EXPECT_EQ(report(), "[profile]         60 interpreted from $003000  dc.w $6000\n" +
                            (first_lower ? a + b : b + a) + summary);
    EXPECT_EQ(report(), summary); // the report used the table up
}

TEST_F(ExecProfile, ProfileStopsAfterTwentyLines)
{
    setenv("VK_PROFILE", "1", 1);
    // Later starts get higher counts, 100 to 124, so the order printed must be the reverse of the
    // order added.
    for (uint32_t i = 0; i < 25; i++)
        profile_add_run(0x1000 + 2 * i, 100 + i);
    std::string out = report();
    size_t lines = 0;
    for (char ch : out)
        lines += ch == '\n';
    // Twenty profile lines and the summary.
    EXPECT_EQ(lines, 21u);
    EXPECT_EQ(out.find("[profile]        124 interpreted from $001030"), 0u);
    // The twentieth line is 124 - 19 = 105, added with i = 5 and so starting at 0x00100A. The next
    // one down, 104 at 0x001008, is the first left out.
    EXPECT_NE(out.find("[profile]        105 interpreted from $00100A"), std::string::npos);
    EXPECT_EQ(out.find("$001008"), std::string::npos);
}

TEST_F(ExecProfile, ProbingWrapsFromTheLastSlotToTheFirst)
{
    // The multiplier is odd, so even starts have even home slots: find the one at 0xFFE; it
    // and 0xFFF are taken.
    uint32_t start = 0;
    // The even starts below 0x1000 reach each even slot exactly once, so the search ends before
    // the bound: 0x15E * 0xFFFFF9B1 has the low 12 bits 0xFFE.
    while (((start * 0xFFFFF9B1u) & 0xFFF) != 0xFFE && start < 0x1000)
        start += 2;
    ASSERT_LT(start, 0x1000u);
    profile_table[0xFFE] = {0x900000, 3};
    profile_table[0xFFF] = {0x900002, 4};
    // Tries 0xFFE and 0xFFF, both held by other starts, then wraps to slot 0, which is free.
    profile_add_run(start, 5);
    EXPECT_EQ(profile_table[0].pc, start);
    EXPECT_EQ(profile_table[0].count, 5u);
    EXPECT_EQ(profile_table[0xFFE].count, 3u);
    EXPECT_EQ(profile_table[0xFFF].count, 4u);
}

TEST_F(ExecProfile, MergeGrowsPastItsFirstRoomAndRunsOutOfNothing)
{
    // 10,000 listed addresses and 3 of this run's need more than the first 4,096 + 3 places.
    std::string text;
    std::string expect;
    for (uint32_t i = 0; i < 10000; i++) {
        char line[16];
        // Counts down from 0x20000 to 0x1B1E2, so the file is in reverse order and the merge has
        // to sort it.
        std::snprintf(line, sizeof line, "%X\n", 0x20000 - 2 * i);
        text += line;
    }
    write_file(text);
    fake_mem_write_words(0x0FFFFE, {0x4E71}); // a one-word instruction at the window's end
    // 0x020000 is already the first line of the file, so two of the three are new: 10,000 + 2 =
    // 10,002.
    for (uint32_t pc : {0x000100u, 0x020000u, 0x0FFFFEu})
        profile_record_miss(pc);
    int result = -2;
    EXPECT_EQ(merge(&result), "[exec] 2 new entry points; " + path + " now lists 10002\n");
    EXPECT_EQ(result, 0);
    std::string out = read_file();
    // Every line is six digits and a newline, 7 bytes. Stopping here on a wrong size also keeps
    // the subtraction below from wrapping on a short text.
    ASSERT_EQ(out.size(), 10002u * 7);
    EXPECT_EQ(out.substr(0, 14), "000100\n01B1E2\n");
    EXPECT_EQ(out.substr(out.size() - 14), "020000\n0FFFFE\n");
}

// The names in the folder of path that begin with its file name: the list and anything
// written beside it.
std::vector<std::string> files_beside(const std::string& path)
{
    // The path must contain a slash, as it does for files in the temporary folder.
    std::string folder = path.substr(0, path.rfind('/'));
    std::string base = path.substr(path.rfind('/') + 1);
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty result, which fails the comparisons with a
    // single expected name.
    DIR* d = opendir(folder.c_str());
    while (d != nullptr) {
        dirent* e = readdir(d);
        if (e == nullptr)
            break;
        // Matches by prefix, so a file named after the list with something appended shows up as a
        // second name.
        if (std::string(e->d_name).rfind(base, 0) == 0)
            names.push_back(e->d_name);
    }
    if (d != nullptr)
        closedir(d);
    return names;
}

// Under a file-size limit of 8 KB the 3,000-line list cannot be written; run in a child.
int merge_under_size_limit(const char* path)
{
    rlimit limit;
    // Lowering the hard limit too cannot be undone by an ordinary process, hence the child. The
    // list would take 3,000 * 7 = 21,000 bytes. Going over the limit raises SIGXFSZ, which by
    // default ends the process, so a normal exit also shows that the signal did not.
    limit.rlim_cur = limit.rlim_max = 8192;
    // 10 tells a limit that could not be set from 1, a merge that did not report failure.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 10;
    for (uint32_t i = 0; i < 3000; i++)
        profile_record_miss(0x1000 + 2 * i);
    return profile_write_misses(path) == -1 ? 0 : 1;
}

TEST_F(ExecProfile, AListThatCannotBeWrittenWholeLeavesTheOldOneAndNothingBeside)
{
    write_file("000400\n000500\n");
    chmod(path.c_str(), 0640);
    // The statement runs in a child process, so neither the limit nor the 3,000 misses reach this
    // one; the merge below finds just one new entry. The pattern demands that the child writes
    // nothing to stderr.
    EXPECT_EXIT(exit(merge_under_size_limit(path.c_str())), testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(read_file(), "000400\n000500\n");
    std::string base = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(files_beside(path), std::vector<std::string>{base});
    // A list that is written replaces the old one and keeps its permissions.
    profile_record_miss(0x000600);
    int result = -2;
    EXPECT_EQ(merge(&result), "[exec] 1 new entry points; " + path + " now lists 3\n");
    EXPECT_EQ(read_file(), "000400\n000500\n000600\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask removes the file-type bits, leaving the permissions set by chmod above.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(files_beside(path), std::vector<std::string>{base});
}

TEST_F(ExecProfile, OnlyARegularFileIsMergedInto)
{
    std::string fifo = path + ".fifo", folder = path + ".dir";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    profile_record_miss(0x000500);
    // Neither the FIFO (no writer: opening it for reading must not wait) nor a device that
    // never ends nor a directory is read or replaced.
    for (const std::string& p : {fifo, folder, std::string("/dev/zero"), std::string("/dev/full")}) {
        struct stat before;
        ASSERT_EQ(stat(p.c_str(), &before), 0) << p;
        testing::internal::CaptureStderr();
        // Called with p directly, as the helper would merge into the regular file instead.
        EXPECT_EQ(profile_write_misses(p.c_str()), -1) << p;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << p;
        struct stat after;
        ASSERT_EQ(stat(p.c_str(), &after), 0) << p;
        // Type and device number together show that the node is still what it was: a replacement
        // by a regular file would change the type.
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << p;
        EXPECT_EQ(after.st_rdev, before.st_rdev) << p;
    }
    EXPECT_EQ(files_beside(fifo), std::vector<std::string>{fifo.substr(fifo.rfind('/') + 1)});
    unlink(fifo.c_str());
    rmdir(folder.c_str());
}

TEST_F(ExecProfile, ListedNumbersPast32BitsAndSignsAreNotAddresses)
{
    write_file("100000000\n"          // 2^32: would become 0 if cut to 32 bits
               "FFFFFFFF\n"           // the largest that fits
               "10000000000000500\n"  // past 64 bits
               "-1\n"
               "+0x000700\n");
    profile_record_miss(0x000600);
    int result = -2;
    std::string w = "warning: " + path + ":";
    EXPECT_EQ(merge(&result), w + "1: not an address: 100000000\n" + w +
                                  "3: not an address: 10000000000000500\n" + w +
                                  "4: not an address: -1\n" + w +
                                  "5: not an address: +0x000700\n"
                                  "[exec] 1 new entry points; " + path + " now lists 2\n");
    // Sorted as unsigned values: taken as signed, FFFFFFFF would be -1 and come before 000600.
    EXPECT_EQ(read_file(), "000600\nFFFFFFFF\n");
}

} // namespace
