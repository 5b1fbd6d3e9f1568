// ROM-set loading: whole files, the program ROM region by its layout, the sprite region by
// interleaving file pairs, and the byte swap of low-byte-first words.
#include "startup/rom.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Files are sized through a signed 32-bit position; anything of 2 GiB or more is refused.
int64_t rom_max_file_size = 0x7FFFFFFF;

// Joins dir and name with "/" into buf; a path that does not fit is refused (it could name
// another file if cut short).
static int join_path(char* buf, size_t size, const char* dir, const char* name)
{
    int n = snprintf(buf, size, "%s/%s", dir, name);
    return (n < 0 || (size_t)n >= size) ? -1 : 0;
}

// Opens path for reading only when it is a regular file, and gives its size: a directory
// cannot be read, and a FIFO or a device could block start-up or never end. O_NONBLOCK keeps
// the open of a FIFO from waiting for a writer.
static int open_regular_file(const char* path, int64_t* length)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    *length = (int64_t)st.st_size;
    return fd;
}

// Reads length bytes; a file that ends early or fails to read gives -1.
static int read_whole(int fd, unsigned char* buffer, size_t length)
{
    size_t got = 0;
    while (got < length) {
        ssize_t n = read(fd, buffer + got, length - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        got += (size_t)n;
    }
    return 0;
}

unsigned char* rom_read_file(const char* dir, const char* name, size_t* size)
{
    char path[1024];
    if (join_path(path, sizeof path, dir, name) != 0) {
        fprintf(stderr, "error: cannot open %s/%s\n", dir, name);
        return nullptr;
    }
    int64_t length = 0;
    int fd = open_regular_file(path, &length);
    if (fd < 0) {
        fprintf(stderr, "error: cannot open %s\n", path);
        return nullptr;
    }
    if (length > rom_max_file_size) {
        fprintf(stderr, "error: %s is larger than %lld bytes\n", path,
                (long long)rom_max_file_size);
        close(fd);
        return nullptr;
    }
    // One spare byte so that an empty file still gets a buffer of its own.
    unsigned char* buffer = (unsigned char*)malloc((size_t)length + 1);
    if (!buffer || read_whole(fd, buffer, (size_t)length) != 0) {
        fprintf(stderr, "error: cannot read %s\n", path);
        free(buffer);
        close(fd);
        return nullptr;
    }
    close(fd);
    *size = (size_t)length;
    return buffer;
}

void rom_swap_bytes(unsigned char* data, size_t length)
{
    for (size_t i = 0; i + 1 < length; i += 2) {
        unsigned char t = data[i];
        data[i] = data[i + 1];
        data[i + 1] = t;
    }
}

unsigned char* rom_load_program(const char* rom_dir, const game_descriptor* game)
{
    unsigned char* region = (unsigned char*)calloc(game->program_size ? game->program_size : 1, 1);
    if (!region)
        return nullptr;
    for (int i = 0; i < 8 && game->program_roms[i].file; i++) {
        const program_rom_entry* e = &game->program_roms[i];
        size_t size = 0;
        unsigned char* file = rom_read_file(rom_dir, e->file, &size);
        if (!file) {
            free(region);
            return nullptr;
        }
        if ((uint64_t)e->file_offset + e->length > size ||
            (uint64_t)e->dest_offset + e->length > game->program_size) {
            fprintf(stderr, "error: %s is smaller than the layout expects\n", e->file);
            free(file);
            free(region);
            return nullptr;
        }
        memcpy(region + e->dest_offset, file + e->file_offset, e->length);
        if (e->byteswap)
            rom_swap_bytes(region + e->dest_offset, e->length);
        free(file);
    }
    return region;
}

unsigned char* rom_load_sprites(const char* rom_dir, const game_descriptor* game)
{
    unsigned char* region = (unsigned char*)calloc(game->sprite_size ? game->sprite_size : 1, 1);
    if (!region)
        return nullptr;
    uint64_t position = 0;
    for (int i = 0; i < 8 && game->sprite_roms[i].even_file; i++) {
        const sprite_rom_pair* p = &game->sprite_roms[i];
        size_t even_size = 0, odd_size = 0;
        unsigned char* even = rom_read_file(rom_dir, p->even_file, &even_size);
        unsigned char* odd = p->odd_file ? rom_read_file(rom_dir, p->odd_file, &odd_size) : nullptr;
        if (!even || !odd || even_size != odd_size ||
            position + 2 * (uint64_t)even_size > game->sprite_size) {
            free(even);
            free(odd);
            free(region);
            return nullptr;
        }
        unsigned char* out = region + position;
        for (size_t j = 0; j < even_size; j++) {
            out[2 * j] = even[j];
            out[2 * j + 1] = odd[j];
        }
        free(even);
        free(odd);
        position += 2 * (uint64_t)even_size;
    }
    return region;
}

// Sizes that the consumers of the system files read without being told the length.
static const size_t SYSTEM_ROM_BYTES = 0x20000;
static const size_t SYSTEM_FIX_BYTES = 0x20000;
static const size_t SYSTEM_SOUND_BYTES = 0x20000;
static const size_t ZOOM_TABLE_BYTES = 0x10000;

int rom_load_set(const char* rom_dir, const char* bios_dir, const char* bios_file,
                 const game_descriptor* game, rom_set* set)
{
    memset(set, 0, sizeof *set);
    set->program = rom_load_program(rom_dir, game);
    set->system = rom_read_file(bios_dir, bios_file, &set->system_size);
    set->system_fix = rom_read_file(bios_dir, "vkfix.bin", &set->system_fix_size);
    set->system_sound = rom_read_file(bios_dir, "vksnd.bin", &set->system_sound_size);
    set->zoom = rom_read_file(bios_dir, "vkzoom.bin", &set->zoom_size);
    set->sprites = rom_load_sprites(rom_dir, game);
    set->fix = rom_read_file(rom_dir, game->fix_rom, &set->fix_size);
    set->sound = rom_read_file(rom_dir, game->sound_rom, &set->sound_size);
    if (!set->program || !set->system || !set->system_fix || !set->system_sound || !set->zoom ||
        !set->sprites || !set->fix || !set->sound) {
        fprintf(stderr, "error: missing ROM files; see docs/running.md for the expected set\n");
        return -1;
    }
    if (set->system_size < SYSTEM_ROM_BYTES) {
        fprintf(stderr, "error: %s is not a 128 KB system ROM\n", bios_file);
        return -1;
    }
    // The fix decoder, the zoom copy and the sound processor read these files to a fixed
    // length; a shorter file is refused here so that nothing is read past its end.
    struct { const char* name; size_t size, need; } fixed[] = {
        {"vkfix.bin", set->system_fix_size, SYSTEM_FIX_BYTES},
        {"vksnd.bin", set->system_sound_size, SYSTEM_SOUND_BYTES},
        {"vkzoom.bin", set->zoom_size, ZOOM_TABLE_BYTES},
    };
    for (const auto& f : fixed) {
        if (f.size < f.need) {
            fprintf(stderr, "error: %s is smaller than %zu bytes\n", f.name, f.need);
            return -1;
        }
    }
    rom_swap_bytes(set->system, SYSTEM_ROM_BYTES);
    for (int i = 0; i < 8 && game->sample_roms[i]; i++) {
        size_t size = 0;
        unsigned char* data = rom_read_file(rom_dir, game->sample_roms[i], &size);
        if (!data)
            return -1;
        set->samples[i] = data;
        set->sample_sizes[i] = size;
        set->sample_count = i + 1;
    }
    return 0;
}

void rom_free_set(rom_set* set)
{
    unsigned char* images[] = {set->program, set->system, set->system_fix, set->system_sound,
                               set->zoom, set->sprites, set->fix, set->sound};
    for (unsigned char* image : images)
        free(image);
    for (int i = 0; i < set->sample_count; i++)
        free(const_cast<uint8_t*>(set->samples[i]));
    memset(set, 0, sizeof *set);
}

// The bank window shows the region from 1 MB on in banks of 1 MB; a translation reads only the
// first.
static const uint64_t CODE_PROGRAM_BYTES = 0x200000;

static uint64_t fnv1a_add(uint64_t hash, const unsigned char* bytes, uint64_t length)
{
    for (uint64_t i = 0; i < length; i++) {
        hash ^= bytes[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

uint64_t rom_code_digest(const unsigned char* program, uint64_t program_size,
                         const unsigned char* system)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    hash = fnv1a_add(hash, program,
                     program_size < CODE_PROGRAM_BYTES ? program_size : CODE_PROGRAM_BYTES);
    hash = fnv1a_add(hash, system, SYSTEM_ROM_BYTES);
    // 0 stands for "nothing to check" in a descriptor.
    return hash != 0 ? hash : 1;
}
