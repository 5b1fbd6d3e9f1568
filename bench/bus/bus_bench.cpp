// Reports nanoseconds per access: page-table reads and writes as the generated code makes them
// (one table load and a null test), slow-path device accesses, and accesses with the log on;
// a logged figure includes its share of one log begin and end per 64 accesses.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bus/bus.h"
#include "bus/io.h"

namespace {

constexpr int STREAM = 4096;          // addresses per pass
constexpr int PASSES = 1000;          // passes per timed run
constexpr int RUNS = 7;               // timed runs per figure
constexpr int LOGGED_STRETCH = 64;    // accesses between log begin and end, as for one routine

volatile uint32_t sink;

// Addresses spread over a range, even for words.
std::vector<uint32_t> stream(uint32_t base, uint32_t span, uint32_t align_mask)
{
    std::vector<uint32_t> out(STREAM);
    uint32_t x = 12345;
    for (uint32_t& a : out) {
        x = x * 1103515245u + 12345u;
        a = (base + (x >> 8) % span) & align_mask;
    }
    return out;
}

inline uint8_t read8(uint32_t a)
{
    const uint8_t* page = bus_read_pages[a >> 16];
    return page ? page[a & 0xFFFF] : bus_read8(a);
}

inline uint16_t read16(uint32_t a)
{
    const uint8_t* page = bus_read_pages[a >> 16];
    return page ? (uint16_t)(page[a & 0xFFFF] << 8 | page[(a & 0xFFFF) + 1]) : bus_read16(a);
}

inline void write8(uint32_t a, uint8_t v)
{
    uint8_t* page = bus_write_pages[a >> 16];
    if (page)
        page[a & 0xFFFF] = v;
    else
        bus_write8(a, v);
}

inline void write16(uint32_t a, uint16_t v)
{
    uint8_t* page = bus_write_pages[a >> 16];
    if (page) {
        page[a & 0xFFFF] = (uint8_t)(v >> 8);
        page[(a & 0xFFFF) + 1] = (uint8_t)v;
    } else {
        bus_write16(a, v);
    }
}

enum op { READ8, READ16, WRITE8, WRITE16 };

void run_pass(op o, const uint32_t* first, const uint32_t* last, uint32_t* sum)
{
    uint32_t s = *sum;
    for (const uint32_t* p = first; p != last; p++) {
        uint32_t a = *p;
        switch (o) {
        case READ8: s += read8(a); break;
        case READ16: s += read16(a); break;
        case WRITE8: write8(a, (uint8_t)(a ^ s++)); break;
        case WRITE16: write16(a, (uint16_t)(a ^ s++)); break;
        }
    }
    *sum = s;
}

// One timed run of PASSES passes over the addresses, in nanoseconds per access.
double timed_run(op o, const std::vector<uint32_t>& addresses, bool logged)
{
    uint32_t sum = 0;
    bus_log_entry* entries;
    const uint32_t* all = addresses.data();
    auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < PASSES; p++) {
        if (!logged) {
            run_pass(o, all, all + STREAM, &sum);
            continue;
        }
        for (int i = 0; i < STREAM; i += LOGGED_STRETCH) {
            bus_log_begin();
            run_pass(o, all + i, all + i + LOGGED_STRETCH, &sum);
            sum += (uint32_t)bus_log_end(&entries);
        }
    }
    auto end = std::chrono::steady_clock::now();
    sink = sum;
    return std::chrono::duration<double, std::nano>(end - start).count() / ((double)PASSES * STREAM);
}

// The fastest of a few runs, the one least disturbed by the rest of the machine.
void measure(const char* what, op o, const std::vector<uint32_t>& addresses, bool logged)
{
    double best = timed_run(o, addresses, logged);
    for (int r = 1; r < RUNS; r++) {
        double t = timed_run(o, addresses, logged);
        if (t < best)
            best = t;
    }
    printf("%-52s %7.2f ns\n", what, best);
}

} // namespace

int main()
{
    std::vector<uint8_t> prom(0x300000), sysrom(0x20000);
    for (size_t i = 0; i < prom.size(); i++)
        prom[i] = (uint8_t)(i * 7);
    for (size_t i = 0; i < sysrom.size(); i++)
        sysrom[i] = (uint8_t)(i * 3);
    bus_config config = {prom.data(), prom.size(), sysrom.data(), 1};
    if (bus_map_init(&config) != 0)
        return 1;
    io_init(1);

    const std::vector<uint32_t> ram_bytes = stream(0x100000, 0x100000, 0xFFFFFF);
    const std::vector<uint32_t> ram_words = stream(0x100000, 0x100000, 0xFFFFFE);
    const std::vector<uint32_t> rom_words = stream(0x000000, 0x300000, 0xFFFFFE);
    const std::vector<uint32_t> chip_words = stream(0x3C0000, 0x10, 0xFFFFFE);
    const std::vector<uint32_t> palette_bytes = stream(0x400000, 0x2000, 0xFFFFFF);
    const std::vector<uint32_t> port_bytes = stream(0x300000, 0x60000, 0xFFFFFF);
    const std::vector<uint32_t> port_words = stream(0x300000, 0x60000, 0xFFFFFE);
    const std::vector<uint32_t> open_words = stream(0x800000, 0x400000, 0xFFFFFE);

    printf("bus: nanoseconds per access (fastest of %d runs of %d accesses)\n", RUNS, PASSES * STREAM);
    measure("page table: byte read, work RAM", READ8, ram_bytes, false);
    measure("page table: word read, work RAM", READ16, ram_words, false);
    measure("page table: word read, ROM and bank window", READ16, rom_words, false);
    measure("page table: byte write, work RAM", WRITE8, ram_bytes, false);
    measure("page table: word write, work RAM", WRITE16, ram_words, false);
    measure("slow path: word write, video chip", WRITE16, chip_words, false);
    measure("slow path: byte write, video chip", WRITE8, chip_words, false);
    measure("slow path: byte write, palette (read-modify-write)", WRITE8, palette_bytes, false);
    measure("slow path: byte read, ports", READ8, port_bytes, false);
    measure("slow path: word read, ports (two bytes)", READ16, port_words, false);
    measure("slow path: word read, open bus", READ16, open_words, false);
    measure("logged: word read, work RAM", READ16, ram_words, true);
    measure("logged: word write, work RAM", WRITE16, ram_words, true);
    measure("logged: word write, video chip", WRITE16, chip_words, true);
    measure("logged: byte read, ports", READ8, port_bytes, true);
    return 0;
}
