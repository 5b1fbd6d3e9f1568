// The runtime's entry point, the watchdog and the per-frame buffers shared with the host.
#ifndef QUILLON_RUNTIME_H
#define QUILLON_RUNTIME_H

#include <cstddef>
#include <cstdint>

#include "audio/audio.h"
#include "generated/native_contract.h"
#include "startup/rom.h"

enum : int64_t {
    RUNTIME_LINE_CYCLES = 768,
    RUNTIME_FRAME_LINES = 264,
    RUNTIME_FRAME_CYCLES = 768 * 264,  // 202,752
    RUNTIME_VBLANK_LINE = 240,
    RUNTIME_VBLANK_OFFSET = 574,       // cycles into the vertical-blank line
    RUNTIME_WATCHDOG_PERIOD = 1622015, // one cycle less than 8 frames
};

enum { SCREEN_WIDTH = 320, SCREEN_HEIGHT = 224, FRAME_SAMPLES_MAX = 4096 };

extern int64_t frame_base_cycles;
extern int64_t watchdog_deadline;
extern uint32_t framebuffer[SCREEN_WIDTH * SCREEN_HEIGHT]; // 0xFFRRGGBB, row y = scanline y + 16
extern stereo_frame frame_samples[FRAME_SAMPLES_MAX];

int runtime_main(int argc, char** argv, const game_descriptor* game, const native_entry* entries,
                 size_t entry_count);
void watchdog_kick(void);

#endif
