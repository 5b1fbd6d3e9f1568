// The video chip: registers, raster timer, vertical blank, palette, tiles and line renderer.
#ifndef QUILLON_VIDEO_H
#define QUILLON_VIDEO_H

#include <cstdint>

uint16_t video_chip_read(uint32_t address);
void video_chip_write(uint32_t address, uint16_t value);
void video_chip_reset(void);
int64_t video_get_timer_deadline(void);
void video_timer_fire(void);
void video_vblank(void);

uint16_t video_palette_read(uint32_t address);
void video_palette_write(uint32_t address, uint16_t value);
void video_set_palette_bank(int bank);
uint32_t video_color_convert(uint16_t word);

int video_init(const uint8_t* sprite_data, uint64_t sprite_length, const uint8_t* fix_data,
               uint64_t fix_length, const uint8_t* system_fix_data, const uint8_t* zoom_data,
               uint32_t fix_bank_type);
void video_set_fix_source(int system);
void video_free(void);

void video_render_line(int line, uint32_t* row);

#endif
