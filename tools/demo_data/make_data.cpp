// Writes the demo's data images into one directory: the system fix tiles, the zoom table, the
// game's fix tiles and the sprite pairs.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/demo_data/demo_data.h"

// Returns 0, or -1 after reporting the path on stderr. The directory must already exist, as fopen
// does not create it.
static int write_file(const std::string& dir, const char* name, const uint8_t* data, size_t size)
{
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "error: cannot write %s\n", path.c_str());
        return -1;
    }
    size_t put = fwrite(data, 1, size, f);
    // Closes even after a short write, and its result counts because buffered bytes may fail only
    // when flushed here.
    int closed = fclose(f);
    if (put != size || closed != 0) {
        fprintf(stderr, "error: cannot write %s\n", path.c_str());
        return -1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    // Each builder fills its whole image, so the buffers must have exactly these sizes or larger.
    std::vector<uint8_t> sysfix(DEMO_SYSTEM_FIX_SIZE), zoom(DEMO_ZOOM_SIZE);
    std::vector<uint8_t> gamefix(DEMO_GAME_FIX_SIZE), sprites(DEMO_SPRITE_SIZE);
    demo_make_system_fix(sysfix.data());
    demo_make_zoom_table(zoom.data());
    demo_make_game_fix(gamefix.data());
    demo_make_sprites(sprites.data());


    // OR-ing 0 and -1 keeps an earlier failure while the remaining files are still attempted.
    int failed = 0;
    failed |= write_file(dir, "vkfix.bin", sysfix.data(), sysfix.size());
    failed |= write_file(dir, "vkzoom.bin", zoom.data(), zoom.size());
    failed |= write_file(dir, "qd-s1.bin", gamefix.data(), gamefix.size());
    for (int pair = 0; pair < 3; pair++) {
        size_t start = demo_sprite_pair_start[pair];
        // The next pair's start ends this one, which is why the table has a fourth entry. Pair 1
        // spans 0x80000 to 0xC0000, so each of its files gets 0x20000 bytes.
        size_t half = (demo_sprite_pair_start[pair + 1] - start) / 2;
        std::vector<uint8_t> even(half), odd(half);
        demo_split_pair(sprites.data() + start, half, even.data(), odd.data());
        failed |= write_file(dir, demo_sprite_files[2 * pair], even.data(), half);
        failed |= write_file(dir, demo_sprite_files[2 * pair + 1], odd.data(), half);
    }
    // Turns the accumulated -1 into exit status 1.
    return failed ? 1 : 0;
}
