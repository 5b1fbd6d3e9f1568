// What the integration tests share: running the test game as a child process, reading back
// its screenshots and sound files, and decoding the digits the programs draw.
#ifndef INTEG_HARNESS_H
#define INTEG_HARNESS_H

#include <cstdint>
#include <string>
#include <vector>

struct run_result {
    int status;          // exit status, or 128 + signal number when killed by a signal
    std::string stderr_text;
};

struct picture {
    int width, height;
    std::vector<uint32_t> pixels; // 0xFFRRGGBB
};

struct wav_sound {
    int channels, rate, bits;
    std::vector<int16_t> samples; // interleaved
    uint32_t riff_size, data_size;
};

// The directory of an integration program's ROM set, and a fresh output directory per test.
std::string integ_roms(const char* program);
std::string integ_out_dir(void);
// A fresh output directory for a test suite's shared run, one per process, since CTest runs the
// tests of a suite in parallel processes.
std::string integ_suite_dir(const char* suite);

// Runs the test game with the arguments given (the ROM path of the program comes first);
// faked = run under faketime with the clock frozen at 2026-12-17 19:45:08 UTC.
run_result integ_run(const char* program, const std::vector<std::string>& args, bool faked = false,
                     const std::vector<std::string>& env = {});
// The same with another build of the test game (integ_quillon_native).
run_result integ_run_game(const char* game, const char* program,
                          const std::vector<std::string>& args, bool faked = false,
                          const std::vector<std::string>& env = {});
// A run that leaves one screenshot: how the run ended, the picture, and integ_read_png's
// answer for it.
struct shot_run {
    run_result run;
    picture shot;
    int shot_status;
};
// Runs a program headless for `frames` frames with a screenshot of the last one into a fresh
// output directory (integ_out_dir), then reads the screenshot; faked as for integ_run.
shot_run integ_run_shot(const char* program, int frames, bool faked = false);
// The same with another build of the test game.
shot_run integ_run_shot_game(const char* game, const char* program, int frames,
                             bool faked = false);
run_result integ_run_command(const std::vector<std::string>& argv,
                             const std::vector<std::string>& env = {});
// ffprobe's stream entries (as "nb_read_frames,width,height") of a recording's video stream,
// every frame decoded and counted: one CSV line in stderr_text.
run_result integ_ffprobe_video(const std::string& video, const std::string& entries);

int integ_read_png(const std::string& path, picture* out);
int integ_read_wav(const std::string& path, wav_sound* out);
int integ_read_file(const std::string& path, std::string* out);
// Writes text as the whole file (an input script, a list): 0, or -1 when it cannot.
int integ_write_file(const std::string& path, const std::string& text);

// The colour a palette word shows as.
uint32_t integ_colour(uint16_t word);

// Fix-map cell (column, map row 2-29) as a digit: 0-15, -1 for a cell that shows no digit.
int integ_digit(const picture& p, int column, int row);
// n digits from (column, row) rightwards; -1 when any of them is missing.
int64_t integ_hex(const picture& p, int column, int row, int digits);
// One value a program draws: where, how many digits, what it must read and what it shows.
struct integ_probe {
    int column, row, digits;
    int64_t expected;
    const char* what;
};
uint32_t integ_pixel(const picture& p, int x, int y);

// The lines of text that contain needle.
int integ_count_lines(const std::string& text, const std::string& needle);

#endif
