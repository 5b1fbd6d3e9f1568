// Packs one integration program into a complete ROM set of the test game "integ":
//   integ_pack OUTDIR SYSTEM GAME BANK0 BANK1 SOUND_SYSTEM SOUND_GAME
// SYSTEM is the linked image from 0xC00000, GAME the first MB from 0, BANK0 and BANK1 the two
// banks of the window. Program and system files store each word low byte first; the tile
// files hold solid tiles (system fix tile k and sprite tile k all pixel value k & 15, game fix
// tile 1 value 1 and tile 3 value 12), so that a fix-map cell shows one palette colour. The
// sound programs get a marker byte at every 16 KB boundary beyond the first for their bank
// windows: 0x50 + k at 0x4000 k in the system's, 0xA0 + k in the game's.
#include <cstdio>
#include <string>
#include <vector>

typedef std::vector<unsigned char> bytes;

static int read_file(const char* path, bytes* data)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "integ_pack: cannot open %s\n", path);
        return -1;
    }
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data->insert(data->end(), buf, buf + n);
    fclose(f);
    return 0;
}

static int write_file(const std::string& path, const bytes& data)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "integ_pack: cannot write %s\n", path.c_str());
        return -1;
    }
    size_t put = fwrite(data.data(), 1, data.size(), f);
    if (fclose(f) != 0 || put != data.size()) {
        fprintf(stderr, "integ_pack: cannot write %s\n", path.c_str());
        return -1;
    }
    return 0;
}

// Places image at offset of a region of size bytes; fails when it does not fit.
static int place(bytes* region, size_t offset, const bytes& image, const char* what)
{
    if (offset + image.size() > region->size()) {
        fprintf(stderr, "integ_pack: %s holds %zu bytes, too many\n", what, image.size());
        return -1;
    }
    for (size_t i = 0; i < image.size(); i++)
        (*region)[offset + i] = image[i];
    return 0;
}

static void swap_words(bytes* data)
{
    for (size_t i = 0; i + 1 < data->size(); i += 2) {
        unsigned char t = (*data)[i];
        (*data)[i] = (*data)[i + 1];
        (*data)[i + 1] = t;
    }
}

// A fix tile whose 64 pixels all hold value v: every byte carries v in both nibbles.
static void solid_fix_tile(bytes* set, size_t tile, unsigned v)
{
    for (size_t i = 0; i < 32; i++)
        (*set)[32 * tile + i] = (unsigned char)(v | v << 4);
}

int main(int argc, char** argv)
{
    if (argc != 8) {
        fprintf(stderr,
                "usage: integ_pack OUTDIR SYSTEM GAME BANK0 BANK1 SOUND_SYSTEM SOUND_GAME\n");
        return 2;
    }
    std::string out = argv[1];
    bytes image[6];
    for (int i = 0; i < 6; i++) {
        if (read_file(argv[2 + i], &image[i]) != 0)
            return 1;
    }
    bytes system(0x20000, 0xFF), p1(0x100000, 0xFF), p2(0x200000, 0xFF);
    bytes snd_sys(0x20000, 0), snd_game(0x10000, 0);
    if (place(&system, 0, image[0], "the system image") != 0 ||
        place(&p1, 0, image[1], "the game image") != 0 ||
        place(&p2, 0, image[2], "bank 0") != 0 || place(&p2, 0x100000, image[3], "bank 1") != 0 ||
        place(&snd_sys, 0, image[4], "the system sound program") != 0 ||
        place(&snd_game, 0, image[5], "the game's sound program") != 0)
        return 1;
    for (size_t k = 1; k < 8; k++)
        snd_sys[0x4000 * k] = (unsigned char)(0x50 + k);
    for (size_t k = 1; k < 4; k++)
        snd_game[0x4000 * k] = (unsigned char)(0xA0 + k);
    swap_words(&system);
    swap_words(&p1);
    swap_words(&p2);

    bytes sys_fix(0x20000, 0), game_fix(0x20000, 0);
    for (size_t t = 0; t < 4096; t++)
        solid_fix_tile(&sys_fix, t, t & 15);
    solid_fix_tile(&game_fix, 1, 1);
    solid_fix_tile(&game_fix, 3, 12);
    // Sprite tiles: both files of the pair give every bit plane of a row all ones or zeros.
    bytes c1(0x1000, 0), c2(0x1000, 0);
    for (size_t t = 0; t < 0x2000 / 128; t++) {
        for (size_t b = 0; b < 128; b += 4) {
            c1[(128 * t + b) / 2] = (t & 1) ? 0xFF : 0;
            c1[(128 * t + b) / 2 + 1] = (t & 2) ? 0xFF : 0;
            c2[(128 * t + b) / 2] = (t & 4) ? 0xFF : 0;
            c2[(128 * t + b) / 2 + 1] = (t & 8) ? 0xFF : 0;
        }
    }
    // ADPCM-A samples: 16 bytes of steps up (nibble 7), 16 of steps down (nibble 15), over and
    // over, a loud square-like wave.
    bytes zoom(0x10000, 0), samples(0x1000, 0);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = (i & 16) ? 0xFF : 0x77;

    struct { const char* name; const bytes* data; } files[] = {
        {"vksys.bin", &system}, {"it-p1.bin", &p1}, {"it-p2.bin", &p2},
        {"vkfix.bin", &sys_fix}, {"it-s1.bin", &game_fix}, {"vksnd.bin", &snd_sys},
        {"it-m1.bin", &snd_game}, {"vkzoom.bin", &zoom}, {"it-c1.bin", &c1},
        {"it-c2.bin", &c2}, {"it-v1.bin", &samples},
    };
    for (const auto& f : files) {
        if (write_file(out + "/" + f.name, *f.data) != 0)
            return 1;
    }
    return 0;
}
