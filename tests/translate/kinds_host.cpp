// The fake runtime the helper kinds run against, and the kinds themselves, included whole from
// the file that the translator copies into generated units.
#include "kinds_host.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

cpu_state_type cpu_state;
// One entry for each 64 KB page of the 24-bit address space. Null means absent; otherwise the
// entry points to the page's first byte.
uint8_t* bus_read_pages[256];
uint8_t* bus_write_pages[256];
// The full 24-bit space, 256 pages of 65536 bytes, shared by the mapped pages and the fake bus, so
// both paths see the same contents.
uint8_t kinds_memory[1u << 24];
// Grows with every call of the four bus functions until a test or kinds_reset clears it.
std::vector<slow_call> slow_log;

uint8_t bus_read8(uint32_t address)
{
    uint8_t v = kinds_memory[address & 0xFFFFFF];
    // Logs the address as received, not the masked one, so a kind that forgot to drop bits 24-31
    // would show up in the log text.
    slow_log.push_back({'r', 1, address, v});
    return v;
}

uint16_t bus_read16(uint32_t address)
{
    // Clearing bit 0 and the top byte keeps a + 1 within the array: the highest word is FFFFFE and
    // FFFFFF.
    uint32_t a = address & 0xFFFFFE;
    uint16_t v = (uint16_t)((kinds_memory[a] << 8) | kinds_memory[a + 1]);
    // The unmasked address again: a kind that passed on 123457 would read the right word but fail
    // the row that expects r2:123456.
    slow_log.push_back({'r', 2, address, v});
    return v;
}

void bus_write8(uint32_t address, uint8_t value)
{
    kinds_memory[address & 0xFFFFFF] = value;
    slow_log.push_back({'w', 1, address, value});
}

void bus_write16(uint32_t address, uint16_t value)
{
    uint32_t a = address & 0xFFFFFE;
    kinds_memory[a] = (uint8_t)(value >> 8);
    kinds_memory[a + 1] = (uint8_t)value;
    slow_log.push_back({'w', 2, address, value});
}

#include KINDS_SOURCE

// The calling forms the translator emits: each kind has exactly this type.
#define KIND_TYPE(name, ...) static_assert(std::is_same<decltype(&name), __VA_ARGS__>::value, #name)
// The comparison is exact. The table below would accept a kind with, say, an int operand through
// silent conversion; here it stops the build.
KIND_TYPE(native_read8, uint8_t (*)(uint32_t));
KIND_TYPE(native_read16, uint16_t (*)(uint32_t));
KIND_TYPE(native_read32, uint32_t (*)(uint32_t));
KIND_TYPE(native_write8, void (*)(uint32_t, uint8_t));
KIND_TYPE(native_write16, void (*)(uint32_t, uint16_t));
KIND_TYPE(native_write32, void (*)(uint32_t, uint32_t));
KIND_TYPE(native_push32, void (*)(uint32_t));
KIND_TYPE(native_pop32, uint32_t (*)());
KIND_TYPE(native_sr_pack, uint16_t (*)());
KIND_TYPE(native_ccr_unpack, void (*)(uint16_t));
KIND_TYPE(flags_nz8, uint8_t (*)(uint8_t));
KIND_TYPE(flags_logic8, uint8_t (*)(uint8_t));
KIND_TYPE(flags_add8, uint8_t (*)(uint8_t, uint8_t));
KIND_TYPE(flags_sub8, uint8_t (*)(uint8_t, uint8_t));
KIND_TYPE(flags_cmp8, void (*)(uint8_t, uint8_t));
KIND_TYPE(flags_addx8, uint8_t (*)(uint8_t, uint8_t));
KIND_TYPE(flags_subx8, uint8_t (*)(uint8_t, uint8_t));
KIND_TYPE(flags_neg8, uint8_t (*)(uint8_t));
// In all shift and rotate kinds the value has the width of the name, but the count is 32 bits
// wide.
KIND_TYPE(shift_lsr8, uint8_t (*)(uint8_t, uint32_t));
KIND_TYPE(shift_asr8, uint8_t (*)(uint8_t, uint32_t));
KIND_TYPE(shift_asl8, uint8_t (*)(uint8_t, uint32_t));
KIND_TYPE(rotate_rol8, uint8_t (*)(uint8_t, uint32_t));
KIND_TYPE(rotate_ror8, uint8_t (*)(uint8_t, uint32_t));
KIND_TYPE(rotate_roxr8, uint8_t (*)(uint8_t, uint32_t));
KIND_TYPE(flags_nz16, uint16_t (*)(uint16_t));
KIND_TYPE(flags_logic16, uint16_t (*)(uint16_t));
KIND_TYPE(flags_add16, uint16_t (*)(uint16_t, uint16_t));
KIND_TYPE(flags_sub16, uint16_t (*)(uint16_t, uint16_t));
KIND_TYPE(flags_cmp16, void (*)(uint16_t, uint16_t));
KIND_TYPE(flags_subx16, uint16_t (*)(uint16_t, uint16_t));
KIND_TYPE(shift_lsl16, uint16_t (*)(uint16_t, uint32_t));
KIND_TYPE(shift_lsr16, uint16_t (*)(uint16_t, uint32_t));
KIND_TYPE(shift_asr16, uint16_t (*)(uint16_t, uint32_t));
KIND_TYPE(shift_asl16, uint16_t (*)(uint16_t, uint32_t));
KIND_TYPE(rotate_rol16, uint16_t (*)(uint16_t, uint32_t));
KIND_TYPE(rotate_ror16, uint16_t (*)(uint16_t, uint32_t));
KIND_TYPE(rotate_roxr16, uint16_t (*)(uint16_t, uint32_t));
KIND_TYPE(rotate_roxl16, uint16_t (*)(uint16_t, uint32_t));
KIND_TYPE(flags_nz32, uint32_t (*)(uint32_t));
KIND_TYPE(flags_logic32, uint32_t (*)(uint32_t));
KIND_TYPE(flags_sub32, uint32_t (*)(uint32_t, uint32_t));
KIND_TYPE(flags_cmp32, void (*)(uint32_t, uint32_t));
KIND_TYPE(flags_subx32, uint32_t (*)(uint32_t, uint32_t));
KIND_TYPE(flags_negx32, uint32_t (*)(uint32_t));
KIND_TYPE(shift_lsl32, uint32_t (*)(uint32_t, uint32_t));
KIND_TYPE(shift_lsr32, uint32_t (*)(uint32_t, uint32_t));
KIND_TYPE(shift_asr32, uint32_t (*)(uint32_t, uint32_t));
KIND_TYPE(arith_mulu16, uint32_t (*)(uint16_t, uint16_t));
KIND_TYPE(rotate_roxl32, uint32_t (*)(uint32_t, uint32_t));
KIND_TYPE(rotate_roxr32, uint32_t (*)(uint32_t, uint32_t));
// The return value is a flag; the dividend comes in and the result goes out through the pointer.
KIND_TYPE(arith_divs16, uint8_t (*)(uint16_t, uint32_t*));
KIND_TYPE(bcd_add8, uint8_t (*)(uint8_t, uint8_t));
KIND_TYPE(bcd_sub8, uint8_t (*)(uint8_t, uint8_t));
KIND_TYPE(bcd_neg8, uint8_t (*)(uint8_t, uint8_t*));
#undef KIND_TYPE

namespace {

// Widens before shifting, because a uint8_t is promoted to int and a shift by 32 would be
// undefined there. with_flag(1, 0x99) is 0x100000099.
uint64_t with_flag(uint8_t returned, uint32_t value)
{
    return ((uint64_t)returned << 32) | value;
}

}  // namespace

// These macros give kinds of different types one calling form: two 32-bit operands in, 64 bits
// out. The name in the table is made from the function's own name, so the two cannot differ.
// Operands are cut to the kind's type, and unsigned results are extended with zeros.
#define KIND_UNARY(name, type) \
    {#name, [](uint32_t a, uint32_t) -> uint64_t { return name((type)a); }}
#define KIND_BINARY(name, type) \
    {#name, [](uint32_t a, uint32_t b) -> uint64_t { return name((type)a, (type)b); }}
// Compare kinds return nothing, so the entry gives 0 and a row checks only the flags.
#define KIND_COMPARE(name, type) \
    {#name, [](uint32_t a, uint32_t b) -> uint64_t { name((type)a, (type)b); return 0; }}
// The count is passed on in full, so that reducing it to 6 bits is left to the kind and can be
// tested with counts such as 0xFFFFFFC0.
#define KIND_SHIFT(name, type) \
    {#name, [](uint32_t a, uint32_t b) -> uint64_t { return name((type)a, b); }}

// The order must be that of canonical_order in the format test, which compares the two index by
// index.
const kind_entry kind_entries[] = {
    KIND_UNARY(native_read8, uint32_t),
    KIND_UNARY(native_read16, uint32_t),
    KIND_UNARY(native_read32, uint32_t),
    {"native_write8", [](uint32_t a, uint32_t b) -> uint64_t { native_write8(a, (uint8_t)b); return 0; }},
    {"native_write16", [](uint32_t a, uint32_t b) -> uint64_t { native_write16(a, (uint16_t)b); return 0; }},
    {"native_write32", [](uint32_t a, uint32_t b) -> uint64_t { native_write32(a, b); return 0; }},
    {"native_push32", [](uint32_t a, uint32_t) -> uint64_t { native_push32(a); return 0; }},
    {"native_pop32", [](uint32_t, uint32_t) -> uint64_t { return native_pop32(); }},
    {"native_sr_pack", [](uint32_t, uint32_t) -> uint64_t { return native_sr_pack(); }},
    {"native_ccr_unpack", [](uint32_t a, uint32_t) -> uint64_t { native_ccr_unpack((uint16_t)a); return 0; }},
    KIND_UNARY(flags_nz8, uint8_t),
    KIND_UNARY(flags_logic8, uint8_t),
    KIND_BINARY(flags_add8, uint8_t),
    KIND_BINARY(flags_sub8, uint8_t),
    KIND_COMPARE(flags_cmp8, uint8_t),
    KIND_BINARY(flags_addx8, uint8_t),
    KIND_BINARY(flags_subx8, uint8_t),
    KIND_UNARY(flags_neg8, uint8_t),
    KIND_SHIFT(shift_lsr8, uint8_t),
    KIND_SHIFT(shift_asr8, uint8_t),
    KIND_SHIFT(shift_asl8, uint8_t),
    KIND_SHIFT(rotate_rol8, uint8_t),
    KIND_SHIFT(rotate_ror8, uint8_t),
    KIND_SHIFT(rotate_roxr8, uint8_t),
    KIND_UNARY(flags_nz16, uint16_t),
    KIND_UNARY(flags_logic16, uint16_t),
    KIND_BINARY(flags_add16, uint16_t),
    KIND_BINARY(flags_sub16, uint16_t),
    KIND_COMPARE(flags_cmp16, uint16_t),
    KIND_BINARY(flags_subx16, uint16_t),
    KIND_SHIFT(shift_lsl16, uint16_t),
    KIND_SHIFT(shift_lsr16, uint16_t),
    KIND_SHIFT(shift_asr16, uint16_t),
    KIND_SHIFT(shift_asl16, uint16_t),
    KIND_SHIFT(rotate_rol16, uint16_t),
    KIND_SHIFT(rotate_ror16, uint16_t),
    KIND_SHIFT(rotate_roxr16, uint16_t),
    KIND_SHIFT(rotate_roxl16, uint16_t),
    KIND_UNARY(flags_nz32, uint32_t),
    KIND_UNARY(flags_logic32, uint32_t),
    KIND_BINARY(flags_sub32, uint32_t),
    KIND_COMPARE(flags_cmp32, uint32_t),
    KIND_BINARY(flags_subx32, uint32_t),
    KIND_UNARY(flags_negx32, uint32_t),
    KIND_SHIFT(shift_lsl32, uint32_t),
    KIND_SHIFT(shift_lsr32, uint32_t),
    KIND_SHIFT(shift_asr32, uint32_t),
    KIND_BINARY(arith_mulu16, uint16_t),
    KIND_SHIFT(rotate_roxl32, uint32_t),
    KIND_SHIFT(rotate_roxr32, uint32_t),
    {"arith_divs16", [](uint32_t a, uint32_t b) -> uint64_t {
         // A local copy serves as the register. If the kind does not write it, b comes back
         // unchanged, which is how the division by zero rows see that nothing was stored.
         uint32_t reg = b;
         uint8_t done = arith_divs16((uint16_t)a, &reg);
         return with_flag(done, reg);
     }},
    KIND_BINARY(bcd_add8, uint8_t),
    KIND_BINARY(bcd_sub8, uint8_t),
    {"bcd_neg8", [](uint32_t a, uint32_t b) -> uint64_t {
         // Starts as b so that a byte the kind leaves alone can be recognised in the result.
         uint8_t out = (uint8_t)b;
         uint8_t written = bcd_neg8((uint8_t)a, &out);
         return with_flag(written, out);
     }},
};
const size_t kind_entry_count = sizeof kind_entries / sizeof kind_entries[0];

// Exact match on the name; null if there is none. The pointer refers to the static table and stays
// valid for the whole run.
const kind_entry* kind_find(const char* name)
{
    for (size_t i = 0; i < kind_entry_count; i++)
        if (std::strcmp(kind_entries[i].name, name) == 0)
            return &kind_entries[i];
    return nullptr;
}

// Joins the calls with single blanks, such as "r2:002000=DEAD r2:002002=BEEF". Addresses are
// padded to six digits, values are not, so a byte 42 prints as "=42" and a zero as "=0". An
// address above 24 bits prints with more digits and so cannot pass for a masked one.
std::string slow_log_text(void)
{
    std::string s;
    char buf[48];
    for (const slow_call& c : slow_log) {
        std::snprintf(buf, sizeof buf, "%s%c%d:%06X=%X", s.empty() ? "" : " ", c.kind, c.size, c.address,
                      c.value);
        s += buf;
    }
    return s;
}

// Clears registers, flags, page tables and log, but not kinds_memory. Tests that depend on the
// memory contents call kinds_clear_memory as well; the random test relies on its memory surviving
// this call.
void kinds_reset(void)
{
    std::memset(&cpu_state, 0, sizeof cpu_state);
    for (int p = 0; p < 256; p++)
        bus_read_pages[p] = bus_write_pages[p] = nullptr;
    slow_log.clear();
}

void kinds_clear_memory(void)
{
    std::memset(kinds_memory, 0, sizeof kinds_memory);
}

// Maps the page for reading and writing alike. Page 12 points at kinds_memory + 0x120000, so only
// the low 16 bits of an address are needed as the offset.
void kinds_map_page(uint32_t page)
{
    bus_read_pages[page & 0xFF] = bus_write_pages[page & 0xFF] = kinds_memory + ((page & 0xFF) << 16);
}

// The fixed letter order X, N, Z, V, C makes the result comparable as a string; no flag set gives
// an empty string.
std::string kinds_flags(void)
{
    std::string s;
    if (cpu_state.x)
        s += 'X';
    if (cpu_state.n)
        s += 'N';
    if (cpu_state.z)
        s += 'Z';
    if (cpu_state.v)
        s += 'V';
    if (cpu_state.c)
        s += 'C';
    return s;
}

// Writes all five flags, so a letter that is missing clears its flag. The other status fields keep
// their values.
void kinds_set_flags(const char* letters)
{
    cpu_state.x = std::strchr(letters, 'X') != nullptr;
    cpu_state.n = std::strchr(letters, 'N') != nullptr;
    cpu_state.z = std::strchr(letters, 'Z') != nullptr;
    cpu_state.v = std::strchr(letters, 'V') != nullptr;
    cpu_state.c = std::strchr(letters, 'C') != nullptr;
}
