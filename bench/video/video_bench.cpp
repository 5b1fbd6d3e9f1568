// Renders whole frames (224 lines) of two scenes and reports microseconds per frame:
//   busy:    all 381 entries in use, 96 on every visible line at full width, fix layer full
//   typical: about 60 sprites on screen in small chained objects, a few lines of fix text
// The tile table has the game's size (262,144 tiles), so cache misses are those of a real run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "startup/runtime.h"
#include "video/video.h"
#include "video/video_internal.h"

static uint32_t rng_state = 12345;

static uint32_t rng(void) {
    rng_state = rng_state * 1103515245u + 12345u;
    return rng_state >> 8;
}

static void set_up_tiles(void) {
    const uint64_t sprite_tiles = 262144;
    std::vector<uint8_t> sprite_rom(sprite_tiles * 128);
    for (auto& b : sprite_rom) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> fix_rom(0x20000), system_fix(0x20000), zoom(0x10000);
    for (auto& b : fix_rom) b = static_cast<uint8_t>(rng());
    for (auto& b : system_fix) b = static_cast<uint8_t>(rng() & 0x77); // some transparency
    // Zoom: shrink v shows v + 1 of a half's 256 rows, spread evenly.
    for (uint32_t v = 0; v < 256; v++)
        for (uint32_t row = 0; row < 256; row++)
            zoom[(v << 8) | row] = static_cast<uint8_t>(row <= v ? row * 255 / (v ? v : 1) : 0);
    video_init(sprite_rom.data(), sprite_rom.size(), fix_rom.data(), fix_rom.size(),
               system_fix.data(), zoom.data(), 0);
    for (uint32_t i = 0; i < 4096; i++)
        video_palette_write(0x400000 + 2 * i, static_cast<uint16_t>(rng()));
}

static void set_entry(uint32_t n, uint32_t x, uint32_t top, uint32_t size, uint32_t h,
                      uint32_t v, int chain) {
    video_vram[VIDEO_SPRITE_SHRINK + n] = static_cast<uint16_t>((h << 8) | v);
    video_vram[VIDEO_SPRITE_Y + n] =
        static_cast<uint16_t>((((512 - top) & 0x1FF) << 7) | (chain ? 0x40 : 0) | size);
    video_vram[VIDEO_SPRITE_X + n] = static_cast<uint16_t>(x << 7);
    for (uint32_t t = 0; t < 32; t++) {
        video_vram[64 * n + 2 * t] = static_cast<uint16_t>(rng());
        video_vram[64 * n + 2 * t + 1] = static_cast<uint16_t>(rng() & 0xFFF3); // no animation
    }
}

static void fill_fix(uint32_t first_row, uint32_t last_row) {
    for (uint32_t c = 0; c < 40; c++)
        for (uint32_t r = first_row; r <= last_row; r++)
            video_vram[VIDEO_FIX_MAP + 32 * c + r] = static_cast<uint16_t>(rng());
}

// Entries 0-92 sit below the visible lines (scanned on every line, never drawn); 93-380 are
// three bands of 96 entries, 80 lines tall, overlapping so that every visible line finds 96.
static void busy_scene(void) {
    video_chip_reset();
    for (uint32_t n = 0; n < 93; n++) set_entry(n, rng() % 304, 300, 4, 15, 255, 0);
    const uint32_t band_top[3] = {16, 91, 166};
    for (uint32_t b = 0; b < 3; b++)
        for (uint32_t i = 0; i < 96; i++) {
            uint32_t n = 93 + 96 * b + i;
            set_entry(n, rng() % 304, band_top[b], 5, 15, 255, 0);
        }
    fill_fix(0, 31);
}

// Twelve objects of 4 chained columns, 2 tiles tall, plus a dozen single sprites; score text
// on two fix rows.
static void typical_scene(void) {
    video_chip_reset();
    uint32_t n = 0;
    for (uint32_t obj = 0; obj < 12; obj++) {
        uint32_t x = rng() % 260, top = 16 + rng() % 190;
        set_entry(n++, x, top, 2, 15, 255, 0);
        for (int k = 0; k < 3; k++) set_entry(n++, 0, 0, 0, 15, 0, 1);
    }
    for (int k = 0; k < 12; k++) set_entry(n++, rng() % 304, 16 + rng() % 200, 1, 15, 255, 0);
    for (uint32_t c = 0; c < 40; c++)
        for (uint32_t r = 0; r < 32; r++) video_vram[VIDEO_FIX_MAP + 32 * c + r] = 0x0000;
    for (uint32_t c = 2; c < 38; c++) {
        video_vram[VIDEO_FIX_MAP + 32 * c + 3] = static_cast<uint16_t>(0x1000 | (rng() & 0xFF));
        video_vram[VIDEO_FIX_MAP + 32 * c + 28] = static_cast<uint16_t>(0x2000 | (rng() & 0xFF));
    }
    // Tile 0 of the system set draws nothing, like the blank tile of a real fix set.
    memset(video_system_fix_tiles, 0, 64);
}

// The fewest and most entries found on one visible line (before the limit of 96 applies),
// to show what a scene asks of the renderer. Chained entries follow their head.
static void report_entries_per_line(const char* name) {
    int least = 1 << 30, most = 0, used = 0;
    for (uint32_t n = 0; n < VIDEO_SPRITE_ENTRIES; n++) {
        uint16_t y = video_vram[VIDEO_SPRITE_Y + n];
        used += (y & 0x40) || (y & 0x3F);
    }
    for (uint32_t S = 16; S < 240; S++) {
        int found = 0, on = 0;
        for (uint32_t n = 0; n < VIDEO_SPRITE_ENTRIES; n++) {
            uint16_t y = video_vram[VIDEO_SPRITE_Y + n];
            if (!(y & 0x40)) {
                uint32_t size = y & 0x3F, height = (size < 32 ? size : 32) * 16;
                on = ((S - (512 - (y >> 7))) & 0x1FF) < height;
            }
            found += on;
        }
        least = found < least ? found : least;
        most = found > most ? found : most;
    }
    printf("%-8s %d entries in use, %d to %d found per visible line\n", name, used, least, most);
}

static void render_frame(void) {
    for (int line = 0; line < SCREEN_HEIGHT; line++)
        video_render_line(line, framebuffer + line * SCREEN_WIDTH);
}

static double now_us(void) {
    return std::chrono::duration<double, std::micro>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Mean, median and best of the frame times; the median resists other load on the machine.
static void measure(const char* name, int frames) {
    for (int i = 0; i < 20; i++) render_frame(); // warm the caches
    std::vector<double> times(frames);
    double total = 0;
    for (int i = 0; i < frames; i++) {
        double start = now_us();
        render_frame();
        times[i] = now_us() - start;
        total += times[i];
    }
    std::sort(times.begin(), times.end());
    uint32_t sum = 0;
    for (uint32_t p : framebuffer) sum = sum * 31 + p;
    printf("%-8s %8.1f us/frame mean, %8.1f median, %8.1f best (%d frames, picture %08x)\n", name,
           total / frames, times[frames / 2], times[0], frames, sum);
}

uint32_t framebuffer[SCREEN_WIDTH * SCREEN_HEIGHT];

int main(int argc, char** argv) {
    // Arguments: frame count, then optionally "busy" or "typical" to run one scene only.
    int frames = argc > 1 ? atoi(argv[1]) : 2000;
    const char* only = argc > 2 ? argv[2] : "";
    set_up_tiles();
    video_set_fix_source(1);
    if (strcmp(only, "typical") != 0) {
        busy_scene();
        report_entries_per_line("busy");
        measure("busy", frames);
    }
    if (strcmp(only, "busy") != 0) {
        typical_scene();
        report_entries_per_line("typical");
        measure("typical", frames);
    }
    video_free();
    return 0;
}
