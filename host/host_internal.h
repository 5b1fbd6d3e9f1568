// Internals shared by the files of the host front end: the SDL window, sound device and
// controller state, the encoder pipe, and the small pure steps of presenting and pacing.
#ifndef QUILLON_HOST_INTERNAL_H
#define QUILLON_HOST_INTERNAL_H

#include <cstdint>
#include <cstdio>

#include <SDL.h>

#include "startup/script.h"

extern SDL_Window* host_window;
extern SDL_Renderer* host_renderer;
extern SDL_Texture* host_texture;        // 320 x 224 ARGB8888, streaming
extern int host_fullscreen;              // desktop fullscreen; toggled by F11
extern SDL_AudioDeviceID host_audio_device; // 0 = no sound device
extern SDL_AudioStream* host_audio_stream;  // 55,555 Hz S16 stereo -> the device's format
extern SDL_AudioSpec host_audio_spec;    // the format the device was opened with
extern int host_audio_started;           // the device has been unpaused
extern uint64_t host_next_frame_deadline; // performance-counter time the next frame is due
extern SDL_GameController* host_gamepads[2]; // player 1 and player 2; null = free

extern FILE* record_pipe; // the encoder's standard input while recording

// Start-up failed after the encoder started: its input is closed and it is waited for, so that
// nothing is left running.
void host_abandon_record(void);

int host_init_sdl(const char* title, int scale, int fullscreen);
int host_present_and_poll(const uint32_t* frame, input_state* in);
void host_read_gamepad(SDL_GameController* pad, uint8_t* joystick, uint8_t* start, uint8_t* coin,
                       uint8_t* select);
void host_shutdown(void);

// The keyboard's part of one frame's input, from a scancode-indexed key state array.
void host_read_keyboard(const uint8_t* keys, input_state* in);
// Where the picture goes on an output of w x h: the whole output in a window, 4:3 letterboxed
// in fullscreen.
SDL_Rect host_picture_rect(int w, int h, int fullscreen);
// One frame period in performance-counter ticks, truncated.
uint64_t host_frame_period(uint64_t freq);
// Given the advanced deadline in host_next_frame_deadline and the time now, the milliseconds to
// sleep; restarts the schedule at now when more than 0.1 s behind.
uint64_t host_pace_delay_ms(uint64_t now, uint64_t freq);
// Bytes per second of the opened sound device's format.
double host_audio_bytes_per_second(const SDL_AudioSpec* spec);

#endif
