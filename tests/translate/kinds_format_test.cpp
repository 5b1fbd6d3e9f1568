// The helper file's layout, which the translator relies on when it copies kinds: a header
// comment, then for each kind a marker line, an optional one-line comment and the static
// function, in the fixed order of the helper runs; the only calls between kinds are those of
// the three kinds built on others.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kinds_host.h"

namespace {

// Checked against both the markers in the helper file and the compiled kind_entries table, so a
// new kind must go into the same place in all three. A kind that calls another stands after it, as
// native_read32 does after native_read16.
const char* const canonical_order[] = {
    "native_read8", "native_read16", "native_read32", "native_write8", "native_write16", "native_write32",
    "native_push32", "native_pop32", "native_sr_pack", "native_ccr_unpack",
    "flags_nz8", "flags_logic8", "flags_add8", "flags_sub8", "flags_cmp8", "flags_addx8", "flags_subx8",
    "flags_neg8",
    "shift_lsr8", "shift_asr8", "shift_asl8", "rotate_rol8", "rotate_ror8", "rotate_roxr8",
    "flags_nz16", "flags_logic16", "flags_add16", "flags_sub16", "flags_cmp16", "flags_subx16",
    "shift_lsl16", "shift_lsr16", "shift_asr16", "shift_asl16", "rotate_rol16", "rotate_ror16",
    "rotate_roxr16", "rotate_roxl16",
    "flags_nz32", "flags_logic32", "flags_sub32", "flags_cmp32", "flags_subx32", "flags_negx32",
    "shift_lsl32", "shift_lsr32", "shift_asr32",
    "arith_mulu16", "rotate_roxl32", "rotate_roxr32", "arith_divs16",
    "bcd_add8", "bcd_sub8", "bcd_neg8",
};

struct kind_text {
    std::string name;
    // The text below the marker up to the next marker, without the marker itself.
    std::vector<std::string> lines;
};

struct helper_file {
    std::vector<std::string> header;
    std::vector<kind_text> kinds;
    bool ended = false;           // the //@end line was seen
    std::vector<std::string> after_end;
};

// Sorts lines by position: header before the first marker, then the body of the latest kind, then
// whatever follows the end line. A file that cannot be opened gives no kinds and ended false,
// which the order test reports.
helper_file read_helper_file(void)
{
    helper_file f;
    std::ifstream in(KINDS_SOURCE);
    std::string line;
    while (std::getline(in, line)) {
        // Tested first, so that even a marker after the end line counts as trailing text and not
        // as another kind.
        if (f.ended) {
            f.after_end.push_back(line);
        } else if (line == "//@end") {
            f.ended = true;
        } else if (line.rfind("//@kind ", 0) == 0) {
            // 8 is the length of "//@kind "; the rest of the line is the name, including any
            // trailing blank, which would then fail the comparison of names.
            f.kinds.push_back({line.substr(8), {}});
        } else if (f.kinds.empty()) {
            f.header.push_back(line);
        } else {
            f.kinds.back().lines.push_back(line);
        }
    }
    return f;
}

// Plain text search for the name directly followed by "(". The character before it must not belong
// to an identifier, so a longer name that merely ends in the wanted one is passed over. A kind's
// own signature matches too, so callers must leave out the kind itself.
bool calls(const kind_text& k, const std::string& name)
{
    for (const std::string& line : k.lines)
        for (size_t at = line.find(name + "("); at != std::string::npos; at = line.find(name + "(", at + 1))
            if (at == 0 || !(std::isalnum((unsigned char)line[at - 1]) || line[at - 1] == '_'))
                return true;
    return false;
}

TEST(KindsFile, MarkersListTheKindsInTheirFixedOrder)
{
    helper_file f = read_helper_file();
    std::vector<std::string> names;
    for (const kind_text& k : f.kinds)
        names.push_back(k.name);
    std::vector<std::string> want(std::begin(canonical_order), std::end(canonical_order));
    EXPECT_EQ(names, want);
    // A fixed count besides the list, so dropping a kind from the file and from canonical_order
    // together is still noticed.
    EXPECT_EQ(names.size(), 54u);
    EXPECT_TRUE(f.ended) << "no //@end line";
    EXPECT_TRUE(f.after_end.empty()) << "text after //@end";
    // The compiled table follows the file, so every kind was compiled and is reachable.
    ASSERT_EQ(kind_entry_count, want.size());
    // The assertion on the sizes above keeps want[i] within range.
    for (size_t i = 0; i < kind_entry_count; i++)
        EXPECT_EQ(kind_entries[i].name, want[i]);
}

TEST(KindsFile, HeaderIsCommentAndNothingIsIncluded)
{
    helper_file f = read_helper_file();
    ASSERT_FALSE(f.header.empty());
    // The blank after the slashes is required, so an empty line or a bare "//" in the header
    // fails.
    for (const std::string& line : f.header)
        EXPECT_EQ(line.rfind("// ", 0), 0u) << line;
    for (const kind_text& k : f.kinds)
        for (const std::string& line : k.lines)
            EXPECT_EQ(line.find("#"), std::string::npos) << k.name << ": " << line;
}

TEST(KindsFile, EachKindIsOneStaticFunctionOfItsName)
{
    helper_file f = read_helper_file();
    for (const kind_text& k : f.kinds) {
        // Signature, opening and closing brace are the least a kind can have. Stopping here also
        // keeps the indexes first and first + 1 valid below.
        ASSERT_GE(k.lines.size(), 3u) << k.name;
        size_t first = 0;
        if (k.lines[0].rfind("// ", 0) == 0)
            first = 1;
        const std::string& signature = k.lines[first];
        EXPECT_EQ(signature.rfind("static ", 0), 0u) << k.name << ": " << signature;
        // The leading blank and the "(" make this match the whole name, not a part of a longer
        // one.
        EXPECT_NE(signature.find(" " + k.name + "("), std::string::npos) << k.name << ": " << signature;
        EXPECT_EQ(k.lines[first + 1], "{") << k.name;
        EXPECT_EQ(k.lines.back(), "}") << k.name;
        // A "}" in the first column may only be the last line, which rules out a second function
        // under the same marker. Only comments that start in the first column are refused;
        // indented ones pass.
        for (size_t i = first + 1; i < k.lines.size(); i++) {
            EXPECT_FALSE(k.lines[i].empty()) << k.name << ": blank line " << i;
            EXPECT_NE(k.lines[i].rfind("//", 0), 0u) << k.name << ": a second comment at line " << i;
            if (i + 1 < k.lines.size()) {
                EXPECT_NE(k.lines[i], "}") << k.name << ": the function ends before its text does";
            }
        }
    }
}

TEST(KindsFile, OnlyTheThreeBuiltKindsCallOthers)
{
    helper_file f = read_helper_file();
    // Pairs of caller and callee. The sets must be equal, so a call that disappears fails just as
    // a new one does. A unit that receives native_pop32 also needs native_read16.
    const std::set<std::pair<std::string, std::string>> allowed = {
        {"flags_neg8", "flags_sub8"},
        {"native_read32", "native_read16"},
        {"native_pop32", "native_read16"},
        {"native_push32", "native_write32"},
    };
    std::set<std::pair<std::string, std::string>> found;
    for (size_t i = 0; i < f.kinds.size(); i++)
        for (size_t j = 0; j < f.kinds.size(); j++)
            if (i != j && calls(f.kinds[i], f.kinds[j].name)) {
                found.insert({f.kinds[i].name, f.kinds[j].name});
                // The callee must come earlier in the file, because a function has to be declared
                // before it is used.
                EXPECT_LT(j, i) << f.kinds[i].name << " calls " << f.kinds[j].name << ", defined after it";
            }
    EXPECT_EQ(found, allowed);
}

TEST(KindsFile, WordReadSlowPathOnlyInTheWordReadKind)
{
    helper_file f = read_helper_file();
    // Works both ways: native_read16 must call bus_read16 and no other kind may, so the long read
    // and the pop reach it through native_read16.
    for (const kind_text& k : f.kinds)
        EXPECT_EQ(calls(k, "bus_read16"), k.name == "native_read16") << k.name;
}

}  // namespace
