// Writes the demo's data images into one directory: the system fix tiles, the zoom table, the
// game's fix tiles and the sprite pairs.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/demo_data/demo_data.h"

static int write_file(const std::string& dir, const char* name, const uint8_t* data, size_t size)
{
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "error: cannot write %s\n", path.c_str());
        return -1;
    }
    size_t put = fwrite(data, 1, size, f);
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
    std::vector<uint8_t> sysfix(DEMO_SYSTEM_FIX_SIZE), zoom(DEMO_ZOOM_SIZE);
    std::vector<uint8_t> gamefix(DEMO_GAME_FIX_SIZE), sprites(DEMO_SPRITE_SIZE);
    demo_make_system_fix(sysfix.data());
    demo_make_zoom_table(zoom.data());
    demo_make_game_fix(gamefix.data());
    demo_make_sprites(sprites.data());

    size_t half1 = DEMO_SPRITE_PAIR1 / 2, half2 = (DEMO_SPRITE_SIZE - DEMO_SPRITE_PAIR1) / 2;
    std::vector<uint8_t> c1(half1), c2(half1), c3(half2), c4(half2);
    demo_split_pair(sprites.data(), half1, c1.data(), c2.data());
    demo_split_pair(sprites.data() + DEMO_SPRITE_PAIR1, half2, c3.data(), c4.data());

    int failed = 0;
    failed |= write_file(dir, "vkfix.bin", sysfix.data(), sysfix.size());
    failed |= write_file(dir, "vkzoom.bin", zoom.data(), zoom.size());
    failed |= write_file(dir, "qd-s1.bin", gamefix.data(), gamefix.size());
    failed |= write_file(dir, "qd-c1.bin", c1.data(), c1.size());
    failed |= write_file(dir, "qd-c2.bin", c2.data(), c2.size());
    failed |= write_file(dir, "qd-c3.bin", c3.data(), c3.size());
    failed |= write_file(dir, "qd-c4.bin", c4.data(), c4.size());
    return failed ? 1 : 0;
}
