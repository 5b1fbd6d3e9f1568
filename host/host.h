// The host front end: window, input, pacing, sound device and the encoder pipe.
#ifndef QUILLON_HOST_H
#define QUILLON_HOST_H

#include <cstddef>
#include <cstdint>

#include "audio/audio.h"
#include "startup/script.h"

extern int host_headless;
extern int host_mute;

int host_open(const char* title, int scale, int fullscreen, int headless, const char* record_path);
int host_output_frame(const uint32_t* frame, input_state* in);
void host_set_mute(void);
void host_queue_audio(const stereo_frame* frames, size_t n);
void host_close(void);

#endif
