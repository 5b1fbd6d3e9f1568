// The sound side: the Z80 sound processor, its latches and banks, the YM2610 and the samples.
#ifndef QUILLON_AUDIO_H
#define QUILLON_AUDIO_H

#include <cstddef>
#include <cstdint>

struct stereo_frame {
    int16_t left;
    int16_t right;
};

int audio_init(const uint8_t* game_rom, size_t game_rom_size, const uint8_t* system_rom,
               const uint8_t* const sample_roms[8], const size_t sample_sizes[8], int sample_count);
void audio_reset(void);
void audio_select_rom(int system);
void audio_write_command(uint8_t value);
uint8_t audio_read_reply(void);
void audio_catch_up(void);
size_t audio_end_frame(stereo_frame* out, size_t capacity);
void audio_output_frame(const stereo_frame* frames, size_t n);
void audio_shutdown(void);

#endif
