// Cost of the sound side per video frame for a busy sound program: the whole frame (Z80 and
// chip), the Z80 alone (the same run with no chip object, so frames are made silent at no cost),
// and the chip alone rendering one frame's 939 stereo frames. Then the demo game's driver
// playing its music, Z80 side alone, with its waits skipped and with every pass stepped.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "generated/native_contract.h"

// Times the sound side by moving cpu_state.cycles on one video frame at a time and letting the
// catch-up run the Z80 to that point. The busy program runs with the chip and then with audio_ym
// null; after that the chip renders by itself and the demo driver runs with and without wait
// skipping. audio_init creates the chip, so it comes before audio_ym is set aside, and the pointer
// is back before ym_render is timed. Paired runs compare their Z80 cycle totals, since their times
// mean little unless both did the same work.
static std::vector<uint8_t> read_file(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    // An int, so that EOF stays distinct from a 0xFF byte.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

static double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

static int peak_level;
static int interrupts;

// Runs frames video frames of the program from a fresh reset; returns seconds.
static double run_frames(int frames, uint64_t* z80_cycles)
{
    static stereo_frame out[4096];
    // Must precede the reset, which takes audio_clock from it.
    cpu_state.cycles = 0;
    audio_reset();
    uint64_t cyc0 = audio_cpu.cyc;
    auto t0 = std::chrono::steady_clock::now();
    int level = 0;
    int irq = 0;
    uint8_t counter = 0;
    for (int f = 0; f < frames; f++) {
        cpu_state.cycles += AUDIO_CYCLES_PER_FRAME_68K;
        audio_catch_up();
        size_t n = audio_end_frame(out, 4096);
        for (size_t i = 0; i < n; i++) {
            int l = out[i].left < 0 ? -out[i].left : out[i].left;
            level = l > level ? l : level;
        }
        // The counter byte wraps, so the difference is taken modulo 256: from 250 to 4 gives 10.
        // This holds up to 255 interrupts a frame.
        irq += static_cast<uint8_t>(audio_ram[0] - counter); // the handler counts in RAM
        counter = audio_ram[0];
    }
    double s = seconds_since(t0);
    *z80_cycles = audio_cpu.cyc - cyc0;
    peak_level = level;
    interrupts = irq;
    return s;
}

// The demo driver's music for frames video frames from a fresh start, one reply read a third
// into each frame and the end of the frame; returns seconds.
static double run_driver(int frames, int skip, uint64_t* z80_cycles, int64_t* skipped)
{
    static stereo_frame out[4096];
    audio_skip_waits = skip;
    cpu_state.cycles = 0;
    // audio_select_rom does nothing when the program is already mapped, so going to the system
    // program first makes the later switch to the game program a real one, with its reset.
    audio_select_rom(1);
    audio_reset();
    audio_select_rom(0);
    int64_t skipped0 = audio_skipped_cycles;
    for (int f = 0; f < 5; f++) {
        cpu_state.cycles += AUDIO_CYCLES_PER_FRAME_68K;
        audio_end_frame(out, 4096);
    }
    audio_write_command(0x02);
    uint64_t cyc0 = audio_cpu.cyc;
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) {
        cpu_state.cycles += AUDIO_CYCLES_PER_FRAME_68K / 3;
        // The read forces a catch-up in mid-frame, and each catch-up that runs clears the wait
        // watch, so a wait loop has to be recognised afresh.
        audio_read_reply();
        cpu_state.cycles += AUDIO_CYCLES_PER_FRAME_68K - AUDIO_CYCLES_PER_FRAME_68K / 3;
        audio_catch_up();
        audio_end_frame(out, 4096);
    }
    double s = seconds_since(t0);
    *z80_cycles = audio_cpu.cyc - cyc0;
    *skipped = audio_skipped_cycles - skipped0;
    audio_skip_waits = 1;
    return s;
}

static void bench_driver(int frames)
{
    std::vector<uint8_t> game = read_file(std::string(AUDIO_BENCH_DEMO_ROMS) + "/qd-m1.bin");
    std::vector<uint8_t> system = read_file(std::string(AUDIO_BENCH_DEMO_ROMS) + "/vksnd.bin");
    // The system program is addressed as 128 KB whatever its real size, so a shorter file would be
    // read past its end.
    if (game.empty() || system.size() < AUDIO_SYSTEM_ROM_BYTES) {
        std::printf("demo driver: qd-m1.bin or vksnd.bin not found in %s\n", AUDIO_BENCH_DEMO_ROMS);
        return;
    }
    const uint8_t* roms[8] = {};
    const size_t sizes[8] = {};
    cpu_state.cycles = 0;
    audio_init(game.data(), game.size(), system.data(), roms, sizes, 0);
    varkas_ym* chip = audio_ym;
    // With no chip, writes are dropped and frames are zeroed, but the timers still interrupt
    // because they are counted in Z80 time outside it.
    audio_ym = nullptr; // the Z80 side alone
    uint64_t cycles_fast = 0, cycles_slow = 0;
    int64_t skipped_fast = 0, skipped_slow = 0;
    double fast = run_driver(frames, 1, &cycles_fast, &skipped_fast);
    double slow = run_driver(frames, 0, &cycles_slow, &skipped_slow);
    audio_ym = chip;
    std::printf("demo driver playing music, Z80 side alone, %d video frames\n", frames);
    std::printf("  waits skipped            %8.1f us/frame  (%.1f%% of the Z80 cycles skipped)\n",
                fast * 1e6 / frames, 100.0 * double(skipped_fast) / double(cycles_fast));
    std::printf("  every pass stepped       %8.1f us/frame\n", slow * 1e6 / frames);
    std::printf("  same Z80 cycles          %s\n", cycles_fast == cycles_slow ? "yes" : "NO");
}

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::atoi(argv[1]) : 1200;
    std::vector<uint8_t> program = read_file(std::string(AUDIO_BENCH_DIR) + "/busy.bin");
    if (program.empty()) {
        std::fprintf(stderr, "busy.bin not found\n");
        return 1;
    }
    std::vector<uint8_t> rom(0x40000, 0);
    // The i >> 9 term makes the 512-byte blocks differ: byte 0 is 0 and byte 512 is 1.
    for (size_t i = 0; i < rom.size(); i++)
        rom[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    std::copy(program.begin(), program.end(), rom.begin());
    std::vector<uint8_t> samples(0x10000);
    // The fixed seed gives the same samples on every run; the first byte is 0xC6.
    uint32_t x = 1;
    for (uint8_t& b : samples) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    const uint8_t* roms[8] = {samples.data()};
    const size_t sizes[8] = {samples.size()};
    cpu_state.cycles = 0;
    audio_init(rom.data(), rom.size(), rom.data(), roms, sizes, 1);
    audio_select_rom(0);

    uint64_t cycles_full = 0, cycles_z80 = 0;
    double full = run_frames(frames, &cycles_full);
    // Saved now because the next run overwrites peak_level.
    int full_peak = peak_level;
    varkas_ym* chip = audio_ym;
    audio_ym = nullptr;
    double z80_only = run_frames(frames, &cycles_z80);
    // The second run's reset and writes never reached the chip, so the loop below renders with the
    // registers the first run left.
    audio_ym = chip;

    static stereo_frame out[939];
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++)
        ym_render(out, 939);
    double chip_only = seconds_since(t0);

    // About 16,896 us.
    const double frame_us = 1e6 / 59.185606;
    double per_full = full * 1e6 / frames, per_z80 = z80_only * 1e6 / frames;
    double per_chip = chip_only * 1e6 / frames;
    std::printf("sound side, busy program, %d video frames\n", frames);
    std::printf("  Z80 cycles per frame     %.0f (of 67,584), %.1f timer interrupts, peak %d\n",
                double(cycles_full) / frames, double(interrupts) / frames, full_peak);
    std::printf("  whole sound side         %8.1f us/frame  (%.1f%% of a %.0f us frame)\n",
                per_full, 100 * per_full / frame_us, frame_us);
    std::printf("  Z80, bus and timers      %8.1f us/frame\n", per_z80);
    std::printf("  chip (whole minus Z80)   %8.1f us/frame\n", per_full - per_z80);
    std::printf("  chip alone, 939 frames   %8.1f us/frame\n", per_chip);
    bench_driver(frames);
    // Without the chip, port 6 reads 0, so a program that branches on it could take another path
    // and end with a different total.
    return cycles_z80 == cycles_full ? 0 : 2;
}
