// The video chip: registers, raster timer, vertical blank, palette, tiles and line renderer.
#ifndef QUILLON_VIDEO_H
#define QUILLON_VIDEO_H

#include <cstdint>

// ---- Chip registers, raster timer and vertical blank ----

enum : uint32_t { VIDEO_VRAM_WORDS = 0x10000 };

// The raster timer's deadline while it is off.
enum : int64_t { VIDEO_TIMER_OFF = INT64_MAX };

// The chip's registers as the 68000 programs them.
struct video_chip_regs_type {
    uint16_t vram_addr;     // VRAM address of the data port
    uint8_t anim_speed;     // auto-animation steps every anim_speed + 1 vertical blanks
    uint8_t anim_countdown; // vertical blanks left before the next step
    uint16_t vram_modulo;   // added to vram_addr after each data-port write
    uint8_t anim_disabled;  // 1 holds the auto-animation counter
    uint8_t timer_control;  // mode bits 4-7 in place (VIDEO_TIMER_*)
    uint32_t timer_reload;  // expiry 2 * reload + 2 cycles after arming; 0xFFFFFFFF = never
};

// Bits of timer_control.
enum : uint8_t {
    VIDEO_TIMER_IRQ = 0x10,         // expiry raises IRQ_TIMER
    VIDEO_TIMER_ARM_ON_LOAD = 0x20, // a write of the low reload word arms
    VIDEO_TIMER_ARM_ON_VBLANK = 0x40,
    VIDEO_TIMER_PERIODIC = 0x80,    // expiry re-arms from the old deadline
};

extern uint16_t video_vram[VIDEO_VRAM_WORDS];
extern video_chip_regs_type video_chip_regs;
extern int64_t video_timer_deadline; // cpu_state.cycles of the next expiry, VIDEO_TIMER_OFF = off
extern uint8_t video_anim_counter;

uint16_t video_chip_read(uint32_t address);
void video_chip_write(uint32_t address, uint16_t value);
void video_chip_reset(void);
int64_t video_get_timer_deadline(void);
void video_timer_fire(void);
void video_vblank(void);

// ---- Palette ----

enum : uint32_t { VIDEO_PALETTE_WORDS = 4096 };

extern uint16_t video_palette_ram[2][VIDEO_PALETTE_WORDS]; // the words as the 68000 wrote them
extern uint32_t video_palette_rgb[2][VIDEO_PALETTE_WORDS]; // the same colours as 0xFFRRGGBB
extern int video_palette_bank;

uint16_t video_palette_read(uint32_t address);
void video_palette_write(uint32_t address, uint16_t value);
void video_set_palette_bank(int bank);
uint32_t video_color_convert(uint16_t word);

// ---- Decoded tiles and set-up ----

enum : uint32_t { VIDEO_ZOOM_BYTES = 0x10000, VIDEO_SYSTEM_FIX_BYTES = 0x20000 };

extern uint8_t* video_sprite_tiles;      // 256 bytes a tile, one pixel 0-15 a byte
extern uint32_t video_sprite_tile_mask;  // tile count - 1 (a power of two), 0 without a table
extern uint8_t* video_fix_tiles;         // the game's fix tiles, 64 bytes a tile
extern uint64_t video_fix_tile_count;
extern uint8_t* video_system_fix_tiles;  // the platform's 4096 fix tiles
extern uint32_t video_fix_bank_type;     // 0 none, 1 or 2: the fix layer's bank scheme
extern uint32_t video_fix_banked;        // 1 when the bank scheme applies to this fix image
extern uint8_t video_zoom_table[VIDEO_ZOOM_BYTES];
extern int32_t video_fix_source;         // nonzero: the system fix tiles are drawn

// Returns 0, or -1 when a fix-tile table cannot be allocated. Reads VIDEO_SYSTEM_FIX_BYTES of
// the system fix image and VIDEO_ZOOM_BYTES of the zoom image; keeps no pointer to any input.
int video_init(const uint8_t* sprite_data, uint64_t sprite_length, const uint8_t* fix_data,
               uint64_t fix_length, const uint8_t* system_fix_data, const uint8_t* zoom_data,
               uint32_t fix_bank_type);
void video_set_fix_source(int system);
void video_free(void);

// ---- Line renderer ----

// Draws all 320 pixels of visible line 0-223 (scanline line + 16) into row.
void video_render_line(int line, uint32_t* row);

#endif
