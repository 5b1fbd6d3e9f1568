// The misses list's rules, which the translator shares with the runtime so that the list holds
// only what the translator takes in: where a routine can be entered, and how a list file is
// read. Nothing here touches the machine's state.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/types.h>

#include "exec/profile.h"
#include "m68k_timing.h"

// ---- Where a routine can be entered ----

enum : uint32_t {
    PROM_CODE_BASE = 0x80, // below it page 0 shows either ROM's vectors: never code
    PROM_END = 0x100000,
    BANK_BASE = 0x200000,
    BANK_END = 0x300000,
    SYSROM_BASE = 0xC00000,
    SYSROM_END = 0xC20000,
};

int profile_code_window(uint32_t address)
{
    if (address >= PROM_CODE_BASE && address < PROM_END)
        return 0;
    if (address >= BANK_BASE && address < BANK_END)
        return 1;
    if (address >= SYSROM_BASE && address < SYSROM_END)
        return 2;
    return -1;
}

int profile_instruction_in_window(uint32_t address, uint16_t opcode)
{
    int window = profile_code_window(address);
    if (window < 0)
        return 0;
    m68k_opcode_layout layout;
    m68k_opcode_words(opcode, &layout);
    uint32_t words = layout.words != 0 ? layout.words : 1;
    return profile_code_window(address + 2 * (words - 1)) == window;
}

int profile_interpreter_only(uint16_t opcode)
{
    m68k_opcode_info info;
    m68k_opcode_decode(opcode, &info);
    return info.kind == M68K_K_STOP || info.kind == M68K_K_RESET || info.kind == M68K_K_TRAPV ||
           info.kind == M68K_K_RTR;
}

int profile_entry_possible(uint32_t address, uint16_t opcode)
{
    return (address & 1) == 0 && profile_instruction_in_window(address, opcode) &&
           !profile_interpreter_only(opcode);
}

// ---- Reading a misses list ----

static int is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

static int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 1 with the address in *address, 0 for a line of white space only, -1 for anything else.
static int parse_line(const char* text, size_t length, uint32_t* address)
{
    size_t i = 0;
    while (i < length && is_blank(text[i]))
        i++;
    if (i == length)
        return 0;
    if (i + 1 < length && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < length && hex_digit(text[i]) >= 0; i++, digits++) {
        value = value << 4 | static_cast<uint64_t>(hex_digit(text[i]));
        if (value > 0xFFFFFFFFu)
            return -1;
    }
    while (i < length && is_blank(text[i]))
        i++;
    if (digits == 0 || i != length)
        return -1;
    *address = static_cast<uint32_t>(value);
    return 1;
}

int profile_read_misses(std::FILE* f, const char* path, int strict,
                        int (*add)(void* context, uint32_t address), void* context)
{
    char* line = nullptr;
    size_t room = 0;
    long number = 0;
    int result = 0;
    ssize_t got;
    while (result == 0 && (got = getline(&line, &room, f)) >= 0) {
        number++;
        const char* text = line;
        size_t length = static_cast<size_t>(got);
        if (number == 1 && length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
            text += 3;
            length -= 3;
        }
        uint32_t address = 0;
        int kind = parse_line(text, length, &address);
        if (kind > 0 && add(context, address) != 0) {
            result = -2;
        } else if (kind < 0) {
            // The text as the line holds it, without its line end.
            size_t shown = length;
            if (shown > 0 && text[shown - 1] == '\n')
                shown--;
            if (shown > 0 && text[shown - 1] == '\r')
                shown--;
            std::fprintf(stderr, "%s: %s:%ld: not an address: ", strict ? "error" : "warning",
                         path, number);
            std::fwrite(text, 1, shown, stderr);
            std::fputc('\n', stderr);
            if (strict)
                result = -1;
        }
    }
    if (result == 0 && std::ferror(f))
        result = -2;
    std::free(line);
    return result;
}
