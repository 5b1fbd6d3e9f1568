// The demo's sound programs on the real sound side and the real chip: every command is
// acknowledged in the reply latch, music, shot and voice are heard, the music is fetched through
// the bank windows, and what the chip plays for the shot and the voice is the sample encoded in
// the sample ROMs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "adpcm.h"
#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "generated/native_contract.h"

namespace {

// Sound programs from the demo's ROM images run on the emulated sound side with no main processor:
// the tests advance cpu_state.cycles by hand and let the sound side catch up to it. The images are
// read once for the suite, and a file that cannot be opened gives an empty vector. Each test boots
// the machine, writes command bytes and runs whole frames, whose output collects in one buffer.
// That buffer is then judged by loudness or by correlation with decoded samples, while other
// checks read the driver's RAM, bank offsets and chip registers directly. The sound state is
// global, so a boot has to come before each measurement that expects a fresh driver.
std::vector<uint8_t> read_rom(const char* name)
{
    std::string path = std::string(DEMO_ROM_DIR) + "/" + name;
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

// The sample addresses the sample maker wrote for the game's program.
std::map<std::string, uint32_t> read_sample_addresses()
{
    std::map<std::string, uint32_t> out;
    FILE* f = std::fopen(DEMO_SAMPLES_INC, "r");
    if (!f)
        return out;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        char name[128];
        unsigned value;
        // A line such as "smp_shot_start: equ 0x10" stores 16. The name must begin in the first
        // column and hold only lower-case letters and underscores; lines of another form are
        // passed over. The width of 127 leaves room for the terminator.
        if (std::sscanf(line, "%127[a-z_]: equ 0x%x", name, &value) == 2)
            out[name] = value;
    }
    std::fclose(f);
    return out;
}

// The images are static and so outlive each test, which keeps the pointers handed to audio_init
// valid throughout the suite. The heard buffer belongs to the single test.
class DemoSound : public ::testing::Test {
protected:
    static std::vector<uint8_t> game, system, v1, v2;
    static void SetUpTestSuite()
    {
        game = read_rom("qd-m1.bin");
        system = read_rom("vksnd.bin");
        v1 = read_rom("qd-v1.bin");
        v2 = read_rom("qd-v2.bin");
    }

    // Output since the last clear. Tests clear it to limit a measurement to the frames that
    // follow.
    std::vector<stereo_frame> heard;

    // Machine start-up: the system program runs first; game = 1 switches to the game's.
    void boot(bool game_program)
    {
        ASSERT_FALSE(game.empty());
        ASSERT_FALSE(system.empty());
        // The six entries left over are null with size zero; the count passed to audio_init is 2.
        const uint8_t* roms[8] = {v1.data(), v2.data()};
        const size_t sizes[8] = {v1.size(), v2.size()};
        cpu_state.cycles = 0;
        audio_init(game.data(), game.size(), system.data(), roms, sizes, 2);
        audio_select_rom(1);
        audio_reset();
        if (game_program)
            audio_select_rom(0);
        run_frames(5); // the program sets the chip up
        // Drops the output of the set-up frames, so a test starts measuring from an empty buffer.
        heard.clear();
    }

    void run_frames(int n)
    {
        static stereo_frame out[4096];
        for (int i = 0; i < n; i++) {
            // One video frame of main-processor cycles, 768 * 264. The count has to move before
            // the catch-up, which has nothing to run otherwise.
            cpu_state.cycles += 202752;
            audio_catch_up();
            size_t k = audio_end_frame(out, 4096);
            heard.insert(heard.end(), out, out + k);
        }
    }

    double rms(size_t from = 0) const
    {
        double sum = 0;
        for (size_t i = from; i < heard.size(); i++)
            sum += double(heard[i].left) * heard[i].left + double(heard[i].right) * heard[i].right;
        // Each frame contributes two squares, hence the 2: a steady 300 on both channels gives
        // 300. An empty range gives 0 instead of dividing by zero.
        return heard.size() > from ? std::sqrt(sum / (2.0 * (heard.size() - from))) : 0;
    }

    // Best correlation of the left channel, taken every `spacing` frames from some starting lag,
    // with the reference samples.
    double best_correlation(const std::vector<int>& reference, int spacing) const
    {
        // The lowest possible correlation, returned unchanged when no lag yields a usable
        // comparison.
        double best = -1;
        for (int lag = 0; lag < 64; lag++) {
            size_t n = 0;
            double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
            for (size_t i = 0; i < reference.size(); i++) {
                // With lag 5 and spacing 3, reference sample 10 is compared with output frame 35.
                size_t at = lag + i * spacing;
                if (at >= heard.size())
                    break;
                double x = reference[i], y = heard[at].left;
                sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
                n++;
            }
            // Too few pairs could correlate well by chance.
            if (n < 100)
                continue;
            // These are n times the covariance and the variances; the factor cancels in the
            // quotient below. Removing the means and dividing by the spread makes the result
            // independent of offset and playback volume.
            double cov = sxy - sx * sy / n, vx = sxx - sx * sx / n, vy = syy - sy * sy / n;
            // A constant signal, such as silence, has no variance and would divide by zero.
            if (vx > 0 && vy > 0)
                best = std::fmax(best, cov / std::sqrt(vx * vy));
        }
        return best;
    }
};

std::vector<uint8_t> DemoSound::game, DemoSound::system, DemoSound::v1, DemoSound::v2;

TEST_F(DemoSound, RomsHaveTheirSizes)
{
    EXPECT_EQ(system.size(), 0x20000u);
    EXPECT_EQ(game.size(), 0x40000u);
    EXPECT_GT(v1.size(), 0u);
    EXPECT_GT(v2.size(), 0u);
    // Sample addresses count units of 256 bytes, so each image must hold a whole number of them.
    EXPECT_EQ(v1.size() % 256, 0u);
    EXPECT_EQ(v2.size() % 256, 0u);
}

TEST_F(DemoSound, EveryCommandIsEchoedInTheReplyLatch)
{
    struct row {
        bool game_program;
        uint8_t command;
    };
    const row rows[] = {{false, 0x01}, {true, 0x02}, {true, 0x03}, {true, 0x10},
                        {true, 0x11},  {true, 0x12}, {true, 0x13}, {true, 0x7E}};
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.command));
        boot(r.game_program);
        // The latch must differ beforehand, or the equality below would prove nothing about this
        // command.
        EXPECT_NE(audio_read_reply(), r.command);
        audio_write_command(r.command);
        cpu_state.cycles += 3 * 2000; // a few hundred Z80 instructions later
        // No catch-up is called after the cycles are added, so this read must itself bring the
        // sound processor up to date.
        EXPECT_EQ(audio_read_reply(), r.command);
        EXPECT_EQ(audio_command_pending, 0);
    }
}

TEST_F(DemoSound, CommandsAreHeardAndSilenceBeforeThem)
{
    struct row {
        const char* text;
        bool game_program;
        uint8_t command;
        // The window suits the length of each sound, as silence after a short effect would pull
        // the average level down.
        int frames;
    };
    const row rows[] = {
        {"boot chime", false, 0x01, 60}, {"music", true, 0x02, 120}, {"coin", true, 0x10, 15},
        {"shot", true, 0x11, 12},        {"explosion", true, 0x12, 30}, {"voice", true, 0x13, 40},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        boot(r.game_program);
        run_frames(10);
        EXPECT_LT(rms(), 1.0) << "silent before the command";
        // Keeps the silent lead-in out of the loudness measured after the command.
        heard.clear();
        audio_write_command(r.command);
        run_frames(r.frames);
        EXPECT_GT(rms(), 300.0);
    }
}

TEST_F(DemoSound, MusicIsFetchedThroughTheBankWindowsAndStops)
{
    boot(true);
    audio_write_command(0x02);
    run_frames(30);
    EXPECT_EQ(audio_bank_offset[2], 0x15u * 0x2000) << "patches through window 2";
    // Window 3 is counted in 16 KB banks, so an offset of 0x24000 is bank 9. The bank changes as
    // the music plays, hence the several accepted values.
    uint32_t w3 = audio_bank_offset[3] / 0x4000;
    EXPECT_TRUE(w3 == 9 || w3 == 10 || w3 == 12 || w3 == 13 || w3 == 15) << w3;
    // The lead starts 12 bytes before the end of bank 12; by its fifth note it reads bank 13.
    const uint8_t* lead = &audio_ram[0x20 + 16];
    run_frames(80);
    // The pointer looks into live sound RAM, so this reads the bank as it stands after 110 frames
    // of music.
    EXPECT_EQ(lead[0], 13) << "the track's bank moved on past 0xBFFF";
    // All four FM channels were given a pitch and a patch (channel slots 1 and 2 of each half).
    for (int half = 0; half < 2; half++) {
        for (int slot = 1; slot <= 2; slot++) {
            // 0xA4 and up hold the octave and the high pitch bits, 0xB0 and up the feedback and
            // algorithm of the patch.
            EXPECT_NE(ym_shadow.regs[half][0xA4 + slot], 0) << half << "/" << slot;
            EXPECT_NE(ym_shadow.regs[half][0xB0 + slot], 0) << half << "/" << slot;
        }
    }
    EXPECT_GT(rms(), 300.0);
    audio_write_command(0x03);
    run_frames(20); // the fastest release dies away
    // The release is still in the buffer and would spoil the silence check.
    heard.clear();
    run_frames(10);
    EXPECT_LT(rms(), 1.0);
}

TEST_F(DemoSound, ShotAndVoicePlayTheEncodedSamples)
{
    std::map<std::string, uint32_t> addr = read_sample_addresses();
    ASSERT_TRUE(addr.count("smp_shot_start") && addr.count("smp_voice_end"));
    std::vector<uint8_t> all = v1;
    // Sample addresses run on from the first image into the second, so both are joined to index
    // them directly.
    all.insert(all.end(), v2.begin(), v2.end());
    ASSERT_GE(addr["smp_voice_start"] * 256, v1.size()) << "the voice lies past qd-v1.bin";

    struct row {
        const char* text;
        uint8_t command;
        const char* sample;
        bool adpcm_b;
        int spacing; // output frames per sample
    };
    const row rows[] = {{"shot", 0x11, "shot", false, 3}, {"voice", 0x13, "voice", true, 4}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        uint32_t start = addr[std::string("smp_") + r.sample + "_start"] * 256;
        // The end address names the last unit, which is included: start 2 and end 3 cover bytes
        // 512 to 1023.
        uint32_t end = addr[std::string("smp_") + r.sample + "_end"] * 256 + 256;
        ASSERT_LE(end, all.size());
        std::vector<int> reference;
        adpcm_a_state a;
        adpcm_b_state b;
        adpcm_a_start(&a);
        adpcm_b_start(&b);
        for (uint32_t i = start; i < end; i++) {
            // High half first, with the decoder state carried through the whole sample as in
            // playback.
            for (unsigned code : {unsigned(all[i] >> 4), unsigned(all[i] & 15)})
                reference.push_back(r.adpcm_b ? adpcm_b_decode(&b, code) : adpcm_a_decode(&a, code));
        }
        boot(true);
        audio_write_command(r.command);
        run_frames(50);
        EXPECT_GT(best_correlation(reference, r.spacing), 0.95);
    }
    // Reads the ADPCM-B end flag left by the last row, so the voice must stay last in the table.
    EXPECT_NE(ym_read(2) & 0x80, 0) << "the voice reached its end address";
}

// The game's driver through music and every effect, with its waits skipped and with every pass
// stepped through: the same cycles, registers and RAM after every catch-up, the same samples.
TEST_F(DemoSound, SkippingWaitsChangesNeitherTheDriverNorTheSound)
{
    struct snapshot {
        int64_t clock;
        uint64_t cyc;
        z80_regs regs;
        uint8_t ram[2048];
    };
    const uint8_t commands[] = {0x02, 0x10, 0x11, 0x12, 0x13, 0x03, 0x02};
    std::vector<snapshot> seen[2];
    std::vector<stereo_frame> sound[2];
    int64_t skipped[2];
    for (int skip = 0; skip < 2; skip++) {
        // Pass 0 steps through the waits and pass 1 skips them. The switch is set before the boot
        // so that start-up is covered too.
        audio_skip_waits = skip;
        boot(true);
        // The counter keeps running across boots, so only the difference belongs to this pass.
        int64_t skipped0 = audio_skipped_cycles;
        // Both passes restart from the same seed and so take identical steps; otherwise their
        // snapshots could not be compared one to one.
        uint32_t x = 99;
        for (int f = 0; f < 140; f++) {
            // 140 frames at one command per 20 use indexes 0 to 6, the whole table.
            if (f % 20 == 0)
                audio_write_command(commands[f / 20]);
            int64_t end = cpu_state.cycles + 202752;
            while (cpu_state.cycles < end) {
                x = x * 1103515245u + 12345u;
                // Steps of 1 to 40000 cycles stop the driver at irregular points, at least six
                // times a frame. The minimum of 1 guarantees progress.
                cpu_state.cycles += 1 + (x >> 16) % 40000;
                // The last step is cut so that each frame ends on its exact cycle.
                if (cpu_state.cycles > end)
                    cpu_state.cycles = end;
                // Called for its catch-up; the value is not needed.
                audio_read_reply();
                snapshot s;
                s.clock = audio_clock;
                s.cyc = audio_cpu.cyc;
                z80_get_regs(&audio_cpu, &s.regs);
                std::memcpy(s.ram, audio_ram, sizeof s.ram);
                seen[skip].push_back(s);
            }
            static stereo_frame out[4096];
            size_t k = audio_end_frame(out, 4096);
            sound[skip].insert(sound[skip].end(), out, out + k);
        }
        skipped[skip] = audio_skipped_cycles - skipped0;
    }
    // Restores the global switch before an assertion below can leave the test early.
    audio_skip_waits = 1;
    EXPECT_EQ(skipped[0], 0);
    // 67584 is 202752 / 3, the sound processor's cycles in one frame, so more than 100 of the 140
    // frames must have been skipped.
    EXPECT_GT(skipped[1], 100 * 67584) << "the driver idles most of the time";
    // The loop indexes both lists by one counter, so their lengths must agree first.
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (size_t i = 0; i < seen[0].size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(seen[0][i].clock, seen[1][i].clock);
        ASSERT_EQ(seen[0][i].cyc, seen[1][i].cyc);
        ASSERT_EQ(std::memcmp(&seen[0][i].regs, &seen[1][i].regs, sizeof(z80_regs)), 0);
        ASSERT_EQ(std::memcmp(seen[0][i].ram, seen[1][i].ram, 2048), 0);
    }
    ASSERT_EQ(sound[0].size(), sound[1].size());
    EXPECT_EQ(std::memcmp(sound[0].data(), sound[1].data(), sound[0].size() * sizeof(stereo_frame)), 0);
    // The loudness measure reads this buffer, and two silent passes would also have compared
    // equal.
    heard = sound[0];
    EXPECT_GT(rms(), 300.0) << "there was sound to compare";
}

} // namespace
