// The command line: the run_options record, its parser and the usage text.
#ifndef QUILLON_OPTIONS_H
#define QUILLON_OPTIONS_H

#include <cstdint>

struct screenshot_request {
    int32_t frame;
    const char* path;
};

struct run_options {
    const char* rom_path;
    const char* bios_path;
    const char* record_path;
    const char* input_path;
    const char* misses_path;
    const char* bios_file;
    const char* wav_path;
    int headless;
    int interp;
    int verify;
    int scale;
    int mute;
    int fullscreen;
    int32_t frames;
    screenshot_request screenshots[64];
    int screenshot_count;
};

// The ROM path used when --rom-path is not given: "roms", unless a program that carries its
// own ROM set points it there before main runs.
extern const char* options_default_rom_path;

int options_parse(int argc, char** argv, run_options* out);
void options_print_usage(const char* program_name);

#endif
