// The command line: exact, ordered option matching into one run_options record.
#include "startup/options.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"

const char* options_default_rom_path = "roms";

static const char* const usage_lines[] = {
    "  --rom-path DIR        game ROM files (default: roms)\n",
    "  --bios-path DIR       system ROM files (default: the ROM path)\n",
    "  --bios FILE           system ROM (default: vksys.bin, Dorvane Asia/Europe)\n",
    "  --headless            no window; run as fast as possible\n",
    "  --record FILE.mp4     pipe frames to ffmpeg\n",
    "  --frames N            stop after N frames\n",
    "  --screenshot N:FILE   save frame N as PNG (repeatable)\n",
    "  --input FILE          scripted input (see docs/running.md)\n",
    "  --interp              run everything in the interpreter\n",
    "  --verify              re-run every recompiled block in the interpreter and compare\n",
    "  --dump-misses FILE    write interpreted entry points for the recompiler\n",
    "  --scale N             window scale (default 3)\n",
    "  --fullscreen          fullscreen, 4:3 letterboxed\n",
    "  --wav FILE            write the audio to a WAV file\n",
    "  --mute                no sound from the window\n",
};

void options_print_usage(const char* program_name)
{
    fprintf(stderr, "usage: %s [options]\n", program_name);
    for (const char* line : usage_lines)
        fputs(line, stderr);
}

// What an option stores: a text field, a flag, or one of the three converted values.
enum option_kind { OPT_TEXT, OPT_FLAG, OPT_FRAMES, OPT_SCALE, OPT_SCREENSHOT, OPT_HELP };

struct option_row {
    const char* name;
    option_kind kind;
    size_t offset; // of the field in run_options (text and flag kinds)
};

// The options in the order the parser tries them.
static const option_row option_table[] = {
    {"--rom-path", OPT_TEXT, offsetof(run_options, rom_path)},
    {"--bios-path", OPT_TEXT, offsetof(run_options, bios_path)},
    {"--bios", OPT_TEXT, offsetof(run_options, bios_file)},
    {"--headless", OPT_FLAG, offsetof(run_options, headless)},
    {"--record", OPT_TEXT, offsetof(run_options, record_path)},
    {"--frames", OPT_FRAMES, 0},
    {"--input", OPT_TEXT, offsetof(run_options, input_path)},
    {"--interp", OPT_FLAG, offsetof(run_options, interp)},
    {"--verify", OPT_FLAG, offsetof(run_options, verify)},
    {"--dump-misses", OPT_TEXT, offsetof(run_options, misses_path)},
    {"--scale", OPT_SCALE, 0},
    {"--fullscreen", OPT_FLAG, offsetof(run_options, fullscreen)},
    {"--wav", OPT_TEXT, offsetof(run_options, wav_path)},
    {"--mute", OPT_FLAG, offsetof(run_options, mute)},
    {"--screenshot", OPT_SCREENSHOT, 0},
    {"--help", OPT_HELP, 0},
    {"-h", OPT_HELP, 0},
};

// A frame number as atol reads it (leading white space, a sign, decimal digits up to the first
// other character, 0 without digits), held at the largest or smallest 32-bit value when the
// number lies beyond them instead of wrapping into a small one.
static int32_t frame_number(const char* text)
{
    long value = strtol(text, nullptr, 10); // itself held at LONG_MAX or LONG_MIN
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return (int32_t)value;
}

// Applies one matched option; returns how many arguments it used, or 0 for a command-line error.
static int apply_option(const option_row* row, const char* value, run_options* out)
{
    char* base = (char*)out;
    switch (row->kind) {
    case OPT_FLAG:
        *(int*)(base + row->offset) = 1;
        return 1;
    case OPT_TEXT:
        *(const char**)(base + row->offset) = value;
        return 2;
    case OPT_FRAMES:
        out->frames = frame_number(value);
        return 2;
    case OPT_SCALE: {
        // Read as atoi reads it, but in a long so that no value overflows; a window below 1x
        // or wider than SDL makes any is a command-line error.
        long scale = strtol(value, nullptr, 10);
        if (scale < 1 || scale > HOST_SCALE_MAX)
            return 0;
        out->scale = (int)scale;
        return 2;
    }
    case OPT_SCREENSHOT: {
        const char* colon = strchr(value, ':');
        if (!colon || out->screenshot_count >= 64)
            return 0;
        screenshot_request* r = &out->screenshots[out->screenshot_count++];
        r->frame = frame_number(value);
        r->path = colon + 1;
        return 2;
    }
    case OPT_HELP:
        break;
    }
    return 0;
}

static bool takes_value(option_kind kind)
{
    return kind != OPT_FLAG && kind != OPT_HELP;
}

int options_parse(int argc, char** argv, run_options* out)
{
    memset(out, 0, sizeof *out);
    out->rom_path = options_default_rom_path;
    out->bios_file = "vksys.bin";
    out->scale = 3;
    out->frames = -1;
    const char* program = argc > 0 ? argv[0] : "quillon";

    int i = 1;
    while (i < argc) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        const option_row* match = nullptr;
        for (const option_row& row : option_table) {
            if (strcmp(arg, row.name) == 0 && (!takes_value(row.kind) || value)) {
                match = &row;
                break;
            }
        }
        if (match && match->kind == OPT_HELP) {
            options_print_usage(program);
            exit(0);
        }
        int used = match ? apply_option(match, value, out) : 0;
        if (used == 0) {
            options_print_usage(program);
            return -1;
        }
        i += used;
    }
    if (!out->bios_path)
        out->bios_path = out->rom_path;
    return 0;
}
