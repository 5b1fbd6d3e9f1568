// The random program of a ROM set of the test game "integ": from a seed, the first MB of the
// program ROM and the two banks of the window filled with pseudo-random words, the program ROM's
// exception vectors pointing at random places of it:
//   random_roms SEED GAME BANK0 BANK1
// Each image is written in the 68000's byte order, as integ_pack takes them. Words that could
// leave supervisor state (MOVE, ANDI and EORI to SR, RTE, STOP) become NOP, since translated code
// raises no privilege violations; every other word stays as it falls, branches into the middle of
// instructions and undecodable words included. The same seed gives the same images everywhere.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

enum : uint32_t {
    IMAGE_BYTES = 0x100000,
    VECTOR_COUNT = 64,          // the program ROM's table: exceptions, interrupts and TRAPs
    CODE_START = 4 * VECTOR_COUNT,
    WINDOW = 0x200000,
    WINDOW_CODE_BYTES = 0xFFFF0, // the bank register lies beyond
    STACK_TOP = 0x10F000,
    NOP = 0x4E71,
};

uint64_t rng_state;

// splitmix64: a full-period generator that needs no table and mixes every bit of the seed.
uint64_t rng_next(void)
{
    uint64_t z = (rng_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool leaves_supervisor_state(uint16_t w)
{
    return (w & 0xFFC0) == 0x46C0 || w == 0x027C || w == 0x0A7C || w == 0x4E73 || w == 0x4E72;
}

void put_word(std::vector<uint8_t>* image, uint32_t at, uint16_t w)
{
    (*image)[at] = (uint8_t)(w >> 8);
    (*image)[at + 1] = (uint8_t)w;
}

void put_long(std::vector<uint8_t>* image, uint32_t at, uint32_t v)
{
    put_word(image, at, (uint16_t)(v >> 16));
    put_word(image, at + 2, (uint16_t)v);
}

void fill_random_code(std::vector<uint8_t>* image, uint32_t from)
{
    for (uint32_t at = from; at < image->size(); at += 2) {
        uint16_t w = (uint16_t)(rng_next() >> 48);
        put_word(image, at, leaves_supervisor_state(w) ? (uint16_t)NOP : w);
    }
}

// An even address of the random code: seven in eight in the first MB, the rest in the window.
uint32_t random_place(void)
{
    uint64_t r = rng_next();
    if ((r & 7) == 7)
        return WINDOW + (uint32_t)((r >> 8) % (WINDOW_CODE_BYTES / 2)) * 2;
    return CODE_START + (uint32_t)((r >> 8) % ((IMAGE_BYTES - CODE_START) / 2)) * 2;
}

int write_image(const char* path, const std::vector<uint8_t>& image)
{
    FILE* f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "random_roms: cannot write %s\n", path);
        return -1;
    }
    size_t put = fwrite(image.data(), 1, image.size(), f);
    if (fclose(f) != 0 || put != image.size()) {
        fprintf(stderr, "random_roms: cannot write %s\n", path);
        return -1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    unsigned long long seed = argc == 5 ? strtoull(argv[1], &end, 0) : 0;
    if (argc != 5 || end == argv[1] || *end) {
        fprintf(stderr, "usage: random_roms SEED GAME BANK0 BANK1\n");
        return 2;
    }
    rng_state = seed;
    std::vector<uint8_t> game(IMAGE_BYTES), bank0(IMAGE_BYTES), bank1(IMAGE_BYTES);
    put_long(&game, 0, STACK_TOP);
    for (uint32_t v = 1; v < VECTOR_COUNT; v++)
        put_long(&game, 4 * v, random_place());
    fill_random_code(&game, CODE_START);
    fill_random_code(&bank0, 0);
    fill_random_code(&bank1, 0);
    if (write_image(argv[2], game) != 0 || write_image(argv[3], bank0) != 0 ||
        write_image(argv[4], bank1) != 0)
        return 1;
    return 0;
}
