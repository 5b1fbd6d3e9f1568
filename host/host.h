// The host front end: window, input, pacing, sound device and the encoder pipe.
#ifndef QUILLON_HOST_H
#define QUILLON_HOST_H

#include <cstddef>
#include <cstdint>

#include "audio/audio.h"
#include "startup/script.h"

extern int host_headless;
extern int host_mute;
// Set when an output asked for on the command line (the WAV file, the recording) was not
// completely written; its error line has been printed.
extern int host_output_failed;

enum {
    HOST_SCALE_MAX = 51,   // the largest window SDL makes is 16,384 pixels wide
    HOST_OPEN_USAGE = -2,  // host_open: the --scale window does not fit the display
};

int host_open(const char* title, int scale, int fullscreen, int headless, const char* record_path);
int host_output_frame(const uint32_t* frame, input_state* in);
void host_set_mute(void);
void host_queue_audio(const stereo_frame* frames, size_t n);
void host_close(void);

#endif
