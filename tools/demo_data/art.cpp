// The demo's tile images, drawn in code: the system fix tiles, the game's four fix banks and the
// sprite graphics. Pixel values are palette indices; the programs load matching palettes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/demo_data/demo_data.h"

enum { SHADOW = 15 };

// An 8x8 cell of the font: the glyph in value fg with its shadow one pixel right and down.
static void draw_glyph_cell(int ch, uint8_t fg, uint8_t* cell)
{
    memset(cell, 0, 64);
    const uint8_t* g = demo_font_glyph(ch);
    if (!g)
        return;
    for (int r = 0; r < 8; r++) {
        for (int c = 0; c < 8; c++) {
            if (g[r] & (0x80 >> c))
                cell[8 * r + c] = fg;
        }
    }
    for (int r = 7; r >= 1; r--) {
        for (int c = 7; c >= 1; c--) {
            if (cell[8 * r + c] == 0 && cell[8 * (r - 1) + c - 1] == fg)
                cell[8 * r + c] = SHADOW;
        }
    }
}

static void put_fix(uint8_t* rom, int code, const uint8_t* cell)
{
    demo_encode_fix_tile(cell, rom + 32 * code);
}

static void draw_font_bank(uint8_t* rom, int first_code, uint8_t fg)
{
    uint8_t cell[64];
    for (int ch = 0x20; ch <= 0x7E; ch++) {
        draw_glyph_cell(ch, fg, cell);
        put_fix(rom, first_code + ch, cell);
    }
}

static void draw_solid_tiles(uint8_t* rom, int first_code)
{
    uint8_t cell[64];
    for (int v = 1; v < 16; v++) {
        memset(cell, v, 64);
        put_fix(rom, first_code + DEMO_FIX_SOLID + v, cell);
    }
}

// Box edges and corners in value 2, a double line with a dark inner edge.
static void draw_box_tiles(uint8_t* rom)
{
    uint8_t cell[64];
    for (int kind = 0; kind < 6; kind++) {
        memset(cell, 0, 64);
        for (int r = 0; r < 8; r++) {
            for (int c = 0; c < 8; c++) {
                bool h = r == 3 || r == 4;
                bool v = c == 3 || c == 4;
                bool on = false;
                switch (kind) {
                case 0: on = (h && c >= 3) || (v && r >= 3); break; // top left
                case 1: on = (h && c <= 4) || (v && r >= 3); break; // top right
                case 2: on = (h && c >= 3) || (v && r <= 4); break; // bottom left
                case 3: on = (h && c <= 4) || (v && r <= 4); break; // bottom right
                case 4: on = h; break;
                case 5: on = v; break;
                }
                if (on)
                    cell[8 * r + c] = 2;
            }
        }
        put_fix(rom, DEMO_FIX_BOX_TL + kind, cell);
    }
}

// The system emblem: a 32x32 ring around a quill, split into 4 by 4 tiles column-major.
static void draw_emblem(uint8_t* rom)
{
    uint8_t cell[64];
    for (int tc = 0; tc < 4; tc++) {
        for (int tr = 0; tr < 4; tr++) {
            for (int r = 0; r < 8; r++) {
                for (int c = 0; c < 8; c++) {
                    int x = 8 * tc + c, y = 8 * tr + r;
                    int dx = 2 * x - 31, dy = 2 * y - 31;
                    int d2 = dx * dx + dy * dy;
                    uint8_t v = 0;
                    if (d2 >= 26 * 26 && d2 <= 31 * 31)
                        v = 3;
                    else if (d2 < 26 * 26) {
                        // The quill runs from bottom left to top right: a shaft with a vane
                        // that widens from its foot and tapers to the tip.
                        int along = x - y, across = x + y - 31;
                        int w = along < -8 ? -1 : std::min(along + 8, 18 - along) / 3;
                        if (std::abs(across) <= w)
                            v = 2;
                        if (across == 0 && along >= -20 && along <= 19)
                            v = 1;
                    }
                    cell[8 * r + c] = v;
                }
            }
            put_fix(rom, DEMO_FIX_EMBLEM + 4 * tc + tr, cell);
        }
    }
}

void demo_make_system_fix(uint8_t* out)
{
    memset(out, 0, DEMO_SYSTEM_FIX_SIZE);
    draw_font_bank(out, 0, 1);
    draw_box_tiles(out);
    draw_solid_tiles(out, 0);
    draw_emblem(out);
}

// Four banks of 4,096 tiles; bank k holds the font in pixel value 1 + k, so one palette shows
// each bank in its own colour. Bank 0 also has the solid tiles.
void demo_make_game_fix(uint8_t* out)
{
    memset(out, 0, DEMO_GAME_FIX_SIZE);
    for (int bank = 0; bank < 4; bank++)
        draw_font_bank(out, bank * 4096, (uint8_t)(1 + bank));
    draw_solid_tiles(out, 0);
}

// A canvas of w by h tiles stored into the sprite region column by column: the tile of column
// tc and row tr is first + tc * h + tr, as a sprite entry's column of tiles expects.
struct canvas {
    int w, h;
    std::vector<uint8_t> px;
};

static canvas canvas_new(int w_tiles, int h_tiles)
{
    canvas cv;
    cv.w = w_tiles * 16;
    cv.h = h_tiles * 16;
    cv.px.assign((size_t)cv.w * cv.h, 0);
    return cv;
}

static void canvas_store(const canvas* cv, uint8_t* region, int first)
{
    uint8_t tile[256];
    int th = cv->h / 16;
    for (int tc = 0; tc < cv->w / 16; tc++) {
        for (int tr = 0; tr < th; tr++) {
            for (int r = 0; r < 16; r++)
                for (int c = 0; c < 16; c++)
                    tile[16 * r + c] = cv->px[(size_t)(16 * tr + r) * cv->w + 16 * tc + c];
            demo_encode_sprite_tile(tile, region + 128 * (size_t)(first + tc * th + tr));
        }
    }
}

// The player's ship, 32x32 pointing up: fuselage 3, wings 2 with an outline 1, cockpit 5 and
// engine flames 6 and 7.
static void draw_ship(uint8_t* region)
{
    canvas cv = canvas_new(2, 2);
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            int d = std::abs(2 * x - 31); // 1, 3, ... 31 from the centre line
            uint8_t v = 0;
            int body = 1 + (y - 2) / 3;
            if (y >= 14 && y <= 26 && d <= (y - 14) * 2 + 8 && d <= 29)
                v = (d >= (y - 14) * 2 + 6 || y == 26) ? 1 : 2;
            if (y >= 2 && y <= 28 && d <= 2 * body + 1 && d <= 7)
                v = 3;
            if (y >= 8 && y <= 13 && d <= 3)
                v = 5;
            if (y >= 29 && d <= 3)
                v = (y & 1) ? 7 : 6;
            cv.px[(size_t)y * 32 + x] = v;
        }
    }
    canvas_store(&cv, region, DEMO_TILE_SHIP);
}

// The enemy: a ring with a spoke that turns by 45 degrees per frame.
static void draw_spinner(uint8_t* region)
{
    for (int k = 0; k < 8; k++) {
        canvas cv = canvas_new(1, 1);
        double a = k * 3.14159265358979 / 4.0;
        double cs = std::cos(a), sn = std::sin(a);
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                int dx = 2 * x - 15, dy = 2 * y - 15;
                int d2 = dx * dx + dy * dy;
                uint8_t v = 0;
                if (d2 <= 15 * 15)
                    v = d2 > 11 * 11 ? 2 : 1;
                double along = (dx * cs + dy * sn) / 2.0;
                double across = (dx * sn - dy * cs) / 2.0;
                if (d2 <= 12 * 12 && along >= 0 && std::fabs(across) < 1.1)
                    v = 3;
                if (d2 <= 9)
                    v = 4;
                cv.px[(size_t)y * 16 + x] = v;
            }
        }
        canvas_store(&cv, region, DEMO_TILE_SPINNER + k);
    }
}

// The gem: a diamond of four faces with a glint that moves round it.
static void draw_gem(uint8_t* region)
{
    static const int glint[4][2] = {{5, 4}, {10, 5}, {10, 10}, {5, 10}};
    for (int k = 0; k < 4; k++) {
        canvas cv = canvas_new(1, 1);
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                int dx = 2 * x - 15, dy = 2 * y - 15;
                uint8_t v = 0;
                if (std::abs(dx) + std::abs(dy) <= 14)
                    v = (uint8_t)(2 + (dx > 0 ? 1 : 0) + (dy > 0 ? 2 : 0));
                if (std::abs(dx) + std::abs(dy) >= 13 && v)
                    v = 1;
                if (std::abs(x - glint[k][0]) + std::abs(y - glint[k][1]) <= 1)
                    v = 6;
                cv.px[(size_t)y * 16 + x] = v;
            }
        }
        canvas_store(&cv, region, DEMO_TILE_GEM + k);
    }
}

// The ruby: a round gem with a dark rim, a light upper half and a glint that moves round it.
static void draw_ruby(uint8_t* region)
{
    static const int glint[4][2] = {{5, 5}, {10, 5}, {10, 10}, {5, 10}};
    for (int k = 0; k < 4; k++) {
        canvas cv = canvas_new(1, 1);
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                int dx = 2 * x - 15, dy = 2 * y - 15;
                int d2 = dx * dx + dy * dy;
                uint8_t v = 0;
                if (d2 <= 13 * 13)
                    v = d2 > 10 * 10 ? 1 : (dy < 0 ? 3 : 2);
                if (v && std::abs(x - glint[k][0]) + std::abs(y - glint[k][1]) <= 1)
                    v = 4;
                cv.px[(size_t)y * 16 + x] = v;
            }
        }
        canvas_store(&cv, region, DEMO_TILE_RUBY + k);
    }
}

static void draw_shot_and_star(uint8_t* region)
{
    canvas shot = canvas_new(1, 1);
    for (int y = 2; y < 14; y++)
        for (int x = 6; x < 10; x++)
            shot.px[(size_t)y * 16 + x] = (x == 7 || x == 8) ? 2 : 1;
    canvas_store(&shot, region, DEMO_TILE_SHOT);
    canvas star = canvas_new(1, 1);
    for (int i = 4; i < 12; i++) {
        star.px[(size_t)i * 16 + 7] = (i == 7 || i == 8) ? 2 : 1;
        star.px[(size_t)7 * 16 + i] = (i == 7 || i == 8) ? 2 : 1;
    }
    canvas_store(&star, region, DEMO_TILE_STAR);
}

// A chain link: an oval ring with its ends open at the top and bottom edges, so that a column of
// them makes one chain.
static void draw_chain(uint8_t* region)
{
    canvas cv = canvas_new(1, 1);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            int dx = 2 * x - 15, dy = 2 * y - 15;
            int d = dx * dx * 4 + dy * dy; // an oval twice as tall as wide
            if (d >= 20 * 20 && d <= 28 * 28)
                cv.px[(size_t)y * 16 + x] = (uint8_t)(dx < 0 ? 1 : 2);
            if ((y < 2 || y > 13) && (x == 7 || x == 8))
                cv.px[(size_t)y * 16 + x] = 1;
        }
    }
    canvas_store(&cv, region, DEMO_TILE_CHAIN);
}

// An explosion in four frames: a growing ring of sparks.
static void draw_blast(uint8_t* region)
{
    for (int k = 0; k < 4; k++) {
        canvas cv = canvas_new(1, 1);
        int inner = 2 + 3 * k, outer = 6 + 3 * k;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                int dx = 2 * x - 15, dy = 2 * y - 15;
                int d2 = dx * dx + dy * dy;
                if (d2 >= inner * inner && d2 <= outer * outer && ((x * 7 + y * 3 + k) % 3) != 0)
                    cv.px[(size_t)y * 16 + x] = (uint8_t)(1 + (x + y + k) % 3);
            }
        }
        canvas_store(&cv, region, DEMO_TILE_BLAST + k);
    }
}

// Big letters: the font at twice its size, shaded from value 1 at the top to 7 at the bottom,
// with a shadow of value 15 two pixels right and down.
static void draw_big_font(uint8_t* region)
{
    for (int ch = 0x20; ch <= 0x7E; ch++) {
        const uint8_t* g = demo_font_glyph(ch);
        canvas cv = canvas_new(1, 1);
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                int gr = y / 2, gc = x / 2;
                if (g[gr] & (0x80 >> gc))
                    cv.px[(size_t)y * 16 + x] = (uint8_t)(1 + gr);
                else if (gr >= 1 && gc >= 1 && (g[gr - 1] & (0x80 >> (gc - 1))))
                    cv.px[(size_t)y * 16 + x] = SHADOW;
            }
        }
        canvas_store(&cv, region, DEMO_TILE_BIG_FONT + ch);
    }
}

void demo_make_sprites(uint8_t* region)
{
    memset(region, 0, DEMO_SPRITE_SIZE);
    draw_ship(region);
    draw_spinner(region);
    draw_gem(region);
    draw_shot_and_star(region);
    draw_chain(region);
    draw_ruby(region);
    draw_blast(region);
    draw_big_font(region);
}
