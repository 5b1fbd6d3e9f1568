// Where the interpreter stood in for native code: a profile of the interpreter runs keyed by
// their start address, the misses list of entry points without a routine, the end-of-run
// reports, and the merge of the misses into the list file the translator reads.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "exec/exec_internal.h"
#include "exec/profile.h"
#include "m68k.h"

profile_slot profile_table[PROFILE_SLOTS];
uint32_t profile_misses[PROFILE_MISSES_MAX];
uint64_t profile_miss_count;

enum { PROFILE_REPORT_LINES = 20, MISSES_SPARE = 4096 };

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

// Each dispatch slot is offered once: its bit stays set even when the list is full or the
// address can be no entry, whose bytes never change while the slot's window shows them.
// Whether the slot holds a routine is not looked at. Left out, so that a list that the
// translator has taken in stops growing:
// - an odd PC, or one with any of bits 24-31 set, which the dispatcher never hands to a
//   routine (the code such a PC runs stays interpreted however it is translated);
// - a PC of the bank window while it shows other bytes than the first bank's, whose routines
//   the dispatcher withholds then;
// - an address at which the translator makes no entry (profile_entry_possible).
void profile_record_miss(uint32_t pc)
{
    if ((pc & 0xFF000001u) != 0)
        return;
    int window = profile_code_window(pc);
    if (window < 0 || (window == 1 && !bus_bank_shows_first))
        return;
    uint32_t bit = exec_slot_bit(exec_native_slot(pc));
    uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
    if (profile_miss_bitmap[bit >> 3] & mask)
        return;
    profile_miss_bitmap[bit >> 3] |= mask;
    if (profile_entry_possible(pc, bus_peek16(pc)) && profile_miss_count < PROFILE_MISSES_MAX)
        profile_misses[profile_miss_count++] = pc;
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

// Opens an existing list for reading. Only a regular file is read: a directory, a FIFO or a
// device (which could block or never end) is refused with -2; a file that does not exist, or
// cannot be opened, gives null and -1. O_NONBLOCK keeps the open of a FIFO from waiting for a
// writer.
static std::FILE* open_listed_file(const char* path, int* refused)
{
    *refused = 0;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *refused = 1;
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "r");
    if (f == nullptr)
        close(fd);
    return f;
}

static int append_address(void* context, uint32_t address)
{
    return miss_array_append(static_cast<miss_array*>(context), address);
}

// A file that does not exist contributes nothing; one that is not a regular file, or cannot
// be read to its end, gives -1. Lines that are not addresses are reported and left out.
static int read_misses_file(const char* path, miss_array* list)
{
    int refused = 0;
    std::FILE* f = open_listed_file(path, &refused);
    if (f == nullptr)
        return refused ? -1 : 0;
    int result = profile_read_misses(f, path, 0, append_address, list);
    std::fclose(f);
    return result == 0 ? 0 : -1;
}

// The mode the new list takes: the old file's, or what a newly created file would get.
static mode_t list_file_mode(const char* path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

static int write_sorted_lines(std::FILE* f, const miss_array* list, size_t* lines)
{
    for (size_t i = 0; i < list->count; i++) {
        if (i > 0 && list->values[i] == list->values[i - 1])
            continue;
        if (std::fprintf(f, "%06X\n", list->values[i]) < 0)
            return -1;
        *lines += 1;
    }
    return std::fflush(f) == 0 && !std::ferror(f) ? 0 : -1;
}

// Writes the sorted list without duplicates into a new file beside path and renames it over
// path only when every write, the flush to the disk and the close succeeded; otherwise the new
// file is removed and the old list stays whole. Returns the number of lines written, or -1.
// SIGXFSZ is ignored meanwhile so that a file-size limit fails the write instead of ending
// the process with the list half written.
static long write_misses_file(const char* path, const miss_array* list)
{
    size_t length = std::strlen(path);
    char* temp = static_cast<char*>(std::malloc(length + sizeof ".XXXXXX"));
    if (temp == nullptr)
        return -1;
    std::memcpy(temp, path, length);
    std::memcpy(temp + length, ".XXXXXX", sizeof ".XXXXXX");
    mode_t mode = list_file_mode(path);
    int fd = mkstemp(temp);
    if (fd < 0) {
        std::free(temp);
        return -1;
    }
    struct sigaction ignore = {}, old_xfsz = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &old_xfsz);

    size_t lines = 0;
    int ok = fchmod(fd, mode) == 0;
    std::FILE* f = ok ? fdopen(fd, "w") : nullptr;
    if (f == nullptr) {
        close(fd);
        ok = 0;
    } else {
        ok = write_sorted_lines(f, list, &lines) == 0 && fsync(fileno(f)) == 0;
        ok = std::fclose(f) == 0 && ok;
    }
    ok = ok && std::rename(temp, path) == 0;
    if (!ok)
        unlink(temp);
    sigaction(SIGXFSZ, &old_xfsz, nullptr);
    std::free(temp);
    return ok ? static_cast<long>(lines) : -1;
}

// Sorts the list and leaves each value once.
static void sort_unique(miss_array* list)
{
    std::qsort(list->values, list->count, sizeof *list->values, profile_compare_u32);
    size_t kept = 0;
    for (size_t i = 0; i < list->count; i++)
        if (kept == 0 || list->values[i] != list->values[kept - 1])
            list->values[kept++] = list->values[i];
    list->count = kept;
}

// Returns 0, or -1 when the file cannot be written or is not a regular file. When memory for
// the merge runs out the file is left untouched and -1 is returned too: a partial merge would
// lose listed entries. The count of new entry points is that of the lines the old file did
// not list.
int profile_write_misses(const char* path)
{
    miss_array list;
    list.count = 0;
    list.room = static_cast<size_t>(profile_miss_count) + MISSES_SPARE;
    list.values = static_cast<uint32_t*>(std::malloc(list.room * sizeof *list.values));
    if (list.values == nullptr)
        return -1;
    int ok = read_misses_file(path, &list);
    sort_unique(&list);
    size_t listed = list.count;
    for (uint64_t i = 0; ok == 0 && i < profile_miss_count; i++)
        ok = miss_array_append(&list, profile_misses[i]);
    if (ok != 0) {
        std::free(list.values);
        return -1;
    }
    sort_unique(&list);
    long lines = write_misses_file(path, &list);
    std::free(list.values);
    if (lines < 0)
        return -1;
    std::fprintf(stderr, "[exec] %zu new entry points; %s now lists %zu\n",
                 static_cast<size_t>(lines) - listed, path, static_cast<size_t>(lines));
    return 0;
}
