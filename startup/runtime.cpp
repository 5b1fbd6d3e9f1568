// The runtime's entry point: start-up in its fixed order, the machine reset, the 264-scanline
// frame loop and the end of run.
#include "startup/runtime.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "bus/bus.h"
#include "bus/io.h"
#include "exec/exec.h"
#include "exec/profile.h"
#include "exec/verify.h"
#include "host/crash.h"
#include "host/host.h"
#include "host/outfile.h"
#include "startup/options.h"
#include "startup/rom.h"
#include "startup/script.h"
#include "video/video.h"

int64_t frame_base_cycles = 0;
int64_t watchdog_deadline = 0;
uint32_t framebuffer[SCREEN_WIDTH * SCREEN_HEIGHT];
stereo_frame frame_samples[FRAME_SAMPLES_MAX];

static run_options options;
static rom_set roms;
static int screenshot_failed = 0;                // a screenshot could not be written
static volatile sig_atomic_t stop_requested = 0; // SIGINT or SIGTERM arrived

void watchdog_kick(void)
{
    watchdog_deadline = cpu_state.cycles + RUNTIME_WATCHDOG_PERIOD;
}

static void machine_reset(void)
{
    bus_map_reset();
    video_chip_reset();
    video_set_palette_bank(0);
    video_set_fix_source(1);
    audio_select_rom(1);
    audio_reset();
    exec_reset_cpu();
    watchdog_deadline = cpu_state.cycles + RUNTIME_WATCHDOG_PERIOD;
    irq_pending = IRQ_RESET;
}

// Everything between the command line and the first machine reset. Returns an exit status, or
// -1 when start-up succeeded.
static int start_up(int argc, char** argv, const game_descriptor* game,
                    const native_entry* entries, size_t entry_count)
{
    crash_handler_install();
    screenshot_failed = 0;
    stop_requested = 0;
    if (options_parse(argc, argv, &options) != 0)
        return 2;
    if (options.input_path && script_load(options.input_path) != 0)
        return 1;
    if (rom_load_set(options.rom_path, options.bios_path, options.bios_file, game, &roms) != 0)
        return 1;
    // A program translated from other ROMs would run its routines over bytes they were not
    // made from: the whole program then runs in the interpreter.
    int other_set = entry_count != 0 && game->code_digest != 0 &&
                    game->code_digest != rom_code_digest(roms.program, game->program_size,
                                                         roms.system);
    if (other_set)
        fprintf(stderr, "warning: this ROM set is not the one the program was translated from; "
                        "everything runs in the interpreter\n");

    bus_config config;
    config.prom = roms.program;
    config.prom_size = game->program_size;
    config.sysrom = roms.system;
    config.backup_present = 1;
    if (bus_map_init(&config) != 0)
        return 1;
    io_init(1);
    if (video_init(roms.sprites, game->sprite_size, roms.fix, roms.fix_size, roms.system_fix,
                   roms.zoom, game->fix_bank_type) != 0) {
        // Only a decoded fix-tile table can fail to be allocated: the game's, or after it the
        // system's.
        int game_fix = video_fix_tiles == nullptr;
        fprintf(stderr, "error: not enough memory to decode the fix tiles of %s/%s\n",
                game_fix ? options.rom_path : options.bios_path,
                game_fix ? game->fix_rom : "vkfix.bin");
        return 1;
    }
    free(roms.sprites);
    roms.sprites = nullptr;
    if (audio_init(roms.sound, roms.sound_size, roms.system_sound, roms.samples,
                   roms.sample_sizes, roms.sample_count) != 0)
        return 1;
    int interp_only = options.interp || entry_count == 0 || other_set;
    exec_init(entries, entry_count, interp_only);
    verify_set_enabled(options.verify);
    int opened = host_open(game->title, options.scale, options.fullscreen, options.headless,
                           options.record_path);
    if (opened == HOST_OPEN_USAGE) {
        options_print_usage(argv[0]);
        return 2;
    }
    if (opened != 0)
        return 1;
    if (options.mute)
        host_set_mute();
    if (options.wav_path && wav_open(options.wav_path) != 0)
        return 1;
    fprintf(stderr, "[quillon] %s: %zu recompiled entry points%s\n", game->short_name,
            entry_count, interp_only ? ", interpreter only" : "");
    return -1;
}

static void apply_script(int32_t frame, input_state* record)
{
    for (int i = 0; i < script_event_count; i++) {
        const script_event* e = &script_events[i];
        if (e->first_frame > frame || frame > e->last_frame)
            continue;
        const input_state* b = &e->buttons;
        record->p1 |= b->p1;
        record->p2 |= b->p2;
        record->start1 |= b->start1;
        record->start2 |= b->start2;
        record->select1 |= b->select1;
        record->coin1 |= b->coin1;
        record->coin2 |= b->coin2;
        record->service |= b->service;
        record->test |= b->test;
    }
}

// Runs the 264 scanlines of one frame and moves the frame base on before the last one.
static void run_frame_scanlines(void)
{
    int64_t base = frame_base_cycles;
    for (int k = 0; k < RUNTIME_FRAME_LINES; k++) {
        exec_run_until(base + RUNTIME_LINE_CYCLES * k);
        if (k >= 16 && k <= 239)
            video_render_line(k - 16, framebuffer + SCREEN_WIDTH * (k - 16));
        if (k == RUNTIME_VBLANK_LINE) {
            exec_run_until(base + RUNTIME_LINE_CYCLES * RUNTIME_VBLANK_LINE + RUNTIME_VBLANK_OFFSET);
            video_vblank();
        }
    }
    frame_base_cycles = base + RUNTIME_FRAME_CYCLES;
    exec_run_until(frame_base_cycles);
}

static void save_screenshots(int32_t frame)
{
    for (int i = 0; i < options.screenshot_count; i++) {
        const screenshot_request* r = &options.screenshots[i];
        if (r->frame != frame)
            continue;
        if (png_write_file(r->path, framebuffer, SCREEN_WIDTH, SCREEN_HEIGHT) == 0) {
            fprintf(stderr, "[quillon] frame %ld -> %s\n", (long)frame, r->path);
        } else {
            fprintf(stderr, "error: cannot write %s\n", r->path);
            screenshot_failed = 1;
        }
    }
}

static void request_stop(int sig)
{
    (void)sig;
    stop_requested = 1;
}

// SIGINT and SIGTERM end the run as Escape does, after the frame that is running, so that the
// outputs are finished and the reports written. The handler stays: a signal often comes twice
// (to the process and to its group, as timeout sends it), and the second must not cut the end of
// the run short. A write past the file-size limit fails like any other instead of ending the
// process.
static void install_stop_signals(void)
{
    struct sigaction sa = {};
    sa.sa_handler = request_stop;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGXFSZ, SIG_IGN);
}

static void frame_loop(void)
{
    // The frame number stops at the largest signed 32-bit value rather than wrapping.
    for (int32_t j = 0;; j = j < INT32_MAX ? j + 1 : j) {
        if (options.frames >= 0 && j >= options.frames)
            break;
        if (stop_requested)
            break;
        input_state record;
        memset(&record, 0, sizeof record);
        if (!host_output_frame(j == 0 ? nullptr : framebuffer, &record))
            break;
        apply_script(j, &record);
        io_set_inputs(&record);
        run_frame_scanlines();
        audio_catch_up();
        size_t n = audio_end_frame(frame_samples, FRAME_SAMPLES_MAX);
        audio_output_frame(frame_samples, n);
        save_screenshots(j);
    }
}

int runtime_main(int argc, char** argv, const game_descriptor* game, const native_entry* entries,
                 size_t entry_count)
{
    int status = start_up(argc, argv, game, entries, entry_count);
    if (status >= 0)
        return status;
    cpu_state.cycles = 0;
    frame_base_cycles = 0;
    machine_reset();

    install_stop_signals();
    frame_loop();

    input_state last;
    memset(&last, 0, sizeof last);
    host_output_frame(framebuffer, &last);
    profile_report();
    // A list that could not be written whole is left as it was; the run then ends with status
    // 1 so that a script driving the translator does not take the old list for the new one.
    status = 0;
    if (options.misses_path && profile_write_misses(options.misses_path) != 0) {
        fprintf(stderr, "error: cannot write %s\n", options.misses_path);
        status = 1;
    }
    host_close();
    video_free();
    audio_shutdown();
    // An output asked for on the command line that was not completely written fails the run;
    // each has printed its own error line.
    return status != 0 || screenshot_failed || host_output_failed ? 1 : 0;
}
