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
};

// The largest file rom_read_file reads (2 GiB - 1: the size is a signed 32-bit value); larger
// files are refused with a message. Tests lower it to reach the limit with small files.
extern int64_t rom_max_file_size;

unsigned char* rom_read_file(const char* dir, const char* name, size_t* size);
unsigned char* rom_load_program(const char* rom_dir, const game_descriptor* game);
unsigned char* rom_load_sprites(const char* rom_dir, const game_descriptor* game);
void rom_swap_bytes(unsigned char* data, size_t length);

#endif
