// The game descriptor and the ROM-set loaders.
#ifndef QUILLON_ROM_H
#define QUILLON_ROM_H

#include <cstddef>
#include <cstdint>

struct program_rom_entry {
    const char* file;      // relative to the game ROM directory; null ends the list
    uint32_t file_offset;  // first byte of the file that is copied
    uint32_t dest_offset;  // where the copy lands in the program ROM region
    uint32_t length;       // bytes copied
    uint32_t byteswap;     // nonzero: the copied words are stored low byte first
};

struct sprite_rom_pair {
    const char* even_file; // byte j -> region byte 2j; null ends the list
    const char* odd_file;  // byte j -> region byte 2j + 1
};

struct game_descriptor {
    const char* short_name;
    const char* title;
    uint32_t program_size;
    program_rom_entry program_roms[8];
    uint32_t sprite_size;
    sprite_rom_pair sprite_roms[8];
    const char* fix_rom;
    const char* sound_rom;
    const char* sample_roms[8];
    uint32_t fix_bank_type;
    // rom_code_digest of the ROM set a generated program was translated from; 0 when the
    // program holds no translation to check it against.
    uint64_t code_digest;
};

// The ROM set as the runtime reads it, every image in a buffer of its own (owned by the
// caller). The program ROM region is the descriptor's program_size bytes; the system ROM is in
// the 68000's byte order over its first 128 KB.
struct rom_set {
    unsigned char* program;
    unsigned char* system;
    size_t system_size;
    unsigned char* system_fix;
    size_t system_fix_size;
    unsigned char* system_sound;
    size_t system_sound_size;
    unsigned char* zoom;
    size_t zoom_size;
    unsigned char* sprites;
    unsigned char* fix;
    size_t fix_size;
    unsigned char* sound;
    size_t sound_size;
    const uint8_t* samples[8];
    size_t sample_sizes[8];
    int sample_count;
};

// The largest file rom_read_file reads (2 GiB - 1: the size is a signed 32-bit value); larger
// files are refused with a message. Tests lower it to reach the limit with small files.
extern int64_t rom_max_file_size;

unsigned char* rom_read_file(const char* dir, const char* name, size_t* size);
unsigned char* rom_load_program(const char* rom_dir, const game_descriptor* game);
unsigned char* rom_load_sprites(const char* rom_dir, const game_descriptor* game);
void rom_swap_bytes(unsigned char* data, size_t length);

// Reads the whole ROM set of game: the program ROM region, the system ROM (bios_file), the
// system fix tiles, sound program and zoom table from bios_dir, the sprite region, fix ROM and
// sound ROM from rom_dir, every one before any is checked, then the sample ROMs. Prints what
// is wrong and returns -1 (what was read stays allocated), or 0 with every image in set.
int rom_load_set(const char* rom_dir, const char* bios_dir, const char* bios_file,
                 const game_descriptor* game, rom_set* set);
// Frees every image the set still holds and empties it.
void rom_free_set(rom_set* set);
// A digest (64-bit FNV-1a, never 0) of the bytes that a translation reads as code: the
// program ROM region's first 2 MB (its first megabyte and the bank window's first bank), or
// all of it when it is smaller, and the system ROM's first 128 KB in the 68000's byte order.
uint64_t rom_code_digest(const unsigned char* program, uint64_t program_size,
                         const unsigned char* system);

#endif
