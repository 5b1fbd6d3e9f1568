// Where the interpreter stood in for native code: a profile of the interpreter runs keyed by
// their start address, the misses list of entry points without a routine, the end-of-run
// reports, and the merge of the misses into the list file the translator reads.
#include <cstdio>
#include <cstdlib>

#include "exec/exec_internal.h"
#include "exec/profile.h"
#include "m68k.h"

profile_slot profile_table[PROFILE_SLOTS];
uint32_t profile_misses[PROFILE_MISSES_MAX];
uint64_t profile_miss_count;

enum { PROFILE_REPORT_LINES = 20, MISSES_LINE_BYTES = 64, MISSES_SPARE = 4096 };

// Open addressing with linear probing; a run of 0 instructions finds or makes a slot but
// leaves it free. When the table is full the run is not counted.
void profile_add_run(uint32_t start, uint64_t count)
{
    uint32_t i = (start * 0xFFFFF9B1u) & (PROFILE_SLOTS - 1);
    for (uint32_t probes = 0; probes < PROFILE_SLOTS; probes++) {
        profile_slot* slot = &profile_table[i];
        if (slot->count == 0 || slot->pc == start) {
            slot->pc = start;
            slot->count += count;
            return;
        }
        i = (i + 1) & (PROFILE_SLOTS - 1);
    }
}

// Each dispatch slot is offered once: its bit stays set even when the list is full and the
// address had to be dropped. Whether the slot holds a routine is not looked at.
void profile_record_miss(uint32_t pc)
{
    native_routine* slot = exec_native_slot(pc);
    if (slot == nullptr)
        return;
    uint32_t bit = exec_slot_bit(slot);
    uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
    if (profile_miss_bitmap[bit >> 3] & mask)
        return;
    profile_miss_bitmap[bit >> 3] |= mask;
    if (profile_miss_count < PROFILE_MISSES_MAX)
        profile_misses[profile_miss_count++] = pc & 0xFFFFFEu;
}

int profile_compare_u32(const void* a, const void* b)
{
    uint32_t x = *static_cast<const uint32_t*>(a);
    uint32_t y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The slot with the largest nonzero count, the lowest index winning a tie; -1 when none.
static int busiest_slot(void)
{
    int best = -1;
    for (uint32_t i = 0; i < PROFILE_SLOTS; i++)
        if (profile_table[i].count != 0 &&
            (best < 0 || profile_table[i].count > profile_table[best].count))
            best = static_cast<int>(i);
    return best;
}

static void report_profile(void)
{
    for (int line = 0; line < PROFILE_REPORT_LINES; line++) {
        int i = busiest_slot();
        if (i < 0)
            return;
        char text[128] = "";
        m68k_disassemble(text, profile_table[i].pc, M68K_CPU_TYPE_68000);
        std::fprintf(stderr, "[profile] %10llu interpreted from $%06X  %s\n",
                     static_cast<unsigned long long>(profile_table[i].count), profile_table[i].pc,
                     text);
        profile_table[i].count = 0;
    }
}

void profile_report(void)
{
    if (verify_enabled)
        std::fprintf(stderr, "[verify] %llu blocks checked, %llu mismatches\n",
                     static_cast<unsigned long long>(verify_blocks),
                     static_cast<unsigned long long>(verify_mismatches));
    if (std::getenv("VK_PROFILE") != nullptr)
        report_profile();
    uint64_t nat = exec_native_instructions;
    uint64_t interp = exec_interp_instructions;
    double share = nat + interp == 0 ? 0.0 : static_cast<double>(nat) * 100.0 /
                                                 static_cast<double>(nat + interp);
    std::fprintf(stderr,
                 "[exec] native blocks %llu, native instructions %llu, interpreted instructions "
                 "%llu (%.2f%% native), %zu uncovered entry points\n",
                 static_cast<unsigned long long>(exec_native_blocks),
                 static_cast<unsigned long long>(nat), static_cast<unsigned long long>(interp),
                 share, static_cast<size_t>(profile_miss_count));
}

// A growable array of addresses. Growing doubles the room; when that allocation fails the
// array is left as it was and the caller gives up, so nothing is written through a failed
// allocation.
struct miss_array {
    uint32_t* values;
    size_t count;
    size_t room;
};

static int miss_array_append(miss_array* list, uint32_t value)
{
    if (list->count == list->room) {
        size_t room = list->room * 2;
        void* grown = std::realloc(list->values, room * sizeof *list->values);
        if (grown == nullptr)
            return -1;
        list->values = static_cast<uint32_t*>(grown);
        list->room = room;
    }
    list->values[list->count++] = value;
    return 0;
}

// Each line (a longer one arrives in 63-character pieces) is parsed as a hexadecimal number,
// with leading white space, a sign and a 0x prefix allowed; a line holding none is dropped.
// A file that cannot be opened contributes nothing.
static int read_misses_file(const char* path, miss_array* list)
{
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return 0;
    char line[MISSES_LINE_BYTES];
    int result = 0;
    while (result == 0 && std::fgets(line, sizeof line, f) != nullptr) {
        char* end = nullptr;
        unsigned long value = std::strtoul(line, &end, 16);
        if (end != line)
            result = miss_array_append(list, static_cast<uint32_t>(value));
    }
    std::fclose(f);
    return result;
}

// Writes the sorted list without duplicates; returns the number of lines written, or -1 when
// the file cannot be opened.
static long write_misses_file(const char* path, const miss_array* list)
{
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr)
        return -1;
    long lines = 0;
    for (size_t i = 0; i < list->count; i++) {
        if (i > 0 && list->values[i] == list->values[i - 1])
            continue;
        std::fprintf(f, "%06X\n", list->values[i]);
        lines++;
    }
    std::fclose(f);
    return lines;
}

// Returns 0, or -1 when the file cannot be written. When memory for the merge runs out the
// file is left untouched and -1 is returned too: a partial merge would lose listed entries.
int profile_write_misses(const char* path)
{
    miss_array list;
    list.count = 0;
    list.room = static_cast<size_t>(profile_miss_count) + MISSES_SPARE;
    list.values = static_cast<uint32_t*>(std::malloc(list.room * sizeof *list.values));
    if (list.values == nullptr)
        return -1;
    int ok = read_misses_file(path, &list);
    for (uint64_t i = 0; ok == 0 && i < profile_miss_count; i++)
        ok = miss_array_append(&list, profile_misses[i]);
    if (ok != 0) {
        std::free(list.values);
        return -1;
    }
    std::qsort(list.values, list.count, sizeof *list.values, profile_compare_u32);
    long lines = write_misses_file(path, &list);
    std::free(list.values);
    if (lines < 0)
        return -1;
    std::fprintf(stderr, "[exec] %zu new entry points; %s now lists %zu\n",
                 static_cast<size_t>(profile_miss_count), path, static_cast<size_t>(lines));
    return 0;
}
