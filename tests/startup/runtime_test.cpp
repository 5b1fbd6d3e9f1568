// runtime_main against test doubles of every callee: the start-up order, the failures and their
// exit statuses, the machine reset, the frame schedule, the host hand-offs and the screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "audio/audio.h"
#include "bus/bus.h"
#include "bus/io.h"
#include "exec/exec.h"
#include "exec/profile.h"
#include "exec/verify.h"
#include "host/crash.h"
#include "host/host.h"
#include "host/outfile.h"
#include "startup/runtime.h"
#include "startup/script.h"
#include "test_files.h"
#include "video/video.h"

// ---- test doubles: each call is logged by name, the frame-loop calls by their arguments ----

namespace fake {
// Start-up tests compare this list whole or by its tail, so a double that gains or loses an entry
// here changes their expected lists. Work done inside a frame goes to frame_calls instead, which
// keeps this log the same length whatever the frame count.
std::vector<std::string> log;           // start-up, reset and end-of-run calls in order
// The vertical blank is recorded here too, as -1, which keeps its place among the runs. One frame
// therefore adds 267 entries: 264 scanline starts, the run to the vblank cycle, the mark, and the
// run to the end of the frame.
std::vector<int64_t> run_targets;       // exec_run_until targets
std::vector<int> render_lines;          // video_render_line lines
// The length also serves as the call counter: host_output_frame takes its index from it, and
// video_render_line stamps it into the pixels.
std::vector<const uint32_t*> pictures;  // host_output_frame pictures
std::vector<input_state> latched;       // io_set_inputs records
std::vector<std::string> png_paths;
std::vector<std::string> frame_calls;   // the frame loop's calls in order, by name
// It has 266 entries a frame, one fewer than run_targets, because the vblank mark is not a run.
std::vector<int64_t> base_at_run;       // frame_base_cycles seen by each exec_run_until
std::vector<int> rom_first_bytes;       // first byte of each image handed to video_init, audio_init
const uint8_t* sysrom = nullptr;        // the system ROM handed to bus_map_init
// The default of -1 matches no call index, so the host never asks to quit unless a test says so.
int quit_at_call = -1;                  // host_output_frame returns 0 on this call (0-based)
int host_open_result = 0, wav_open_result = 0, video_init_result = 0;
uint8_t host_p1 = 0;                    // what the host reports for player 1 every frame
uint8_t host_select2 = 0;               // and for player 2's select
int png_result = 0;
int misses_result = 0;                  // what profile_write_misses returns
// The starting values 99 here and -1 below are ones no test expects, so a run that never reached
// exec_init would fail the comparisons instead of passing on a leftover.
size_t exec_entry_count = 99;
int exec_interp_only = -1;
// Runs, lines drawn and the vertical blank of one frame appear in frame_calls as one entry.
void note_scanline_work()
{
    // Only a repeat directly after another is folded. A call of a different kind in between, such
    // as an early audio_catch_up, would split the frame's work into two entries and fail the order
    // test.
    if (frame_calls.empty() || frame_calls.back() != "scanlines")
        frame_calls.push_back("scanlines");
}
// SetUp calls this, so a test sets its results and host inputs after SetUp and before run(). The
// plain globals such as host_output_failed are not touched here; a test that sets one has to put
// it back.
void reset()
{
    log.clear(); run_targets.clear(); render_lines.clear(); pictures.clear(); latched.clear();
    png_paths.clear(); frame_calls.clear(); base_at_run.clear(); rom_first_bytes.clear();
    sysrom = nullptr;
    quit_at_call = -1; host_open_result = wav_open_result = video_init_result = 0;
    host_p1 = 0; host_select2 = 0; png_result = 0; misses_result = 0; exec_entry_count = 99; exec_interp_only = -1;
}
} // namespace fake

cpu_state_type cpu_state;
uint8_t irq_pending;
int host_headless, host_mute, host_output_failed;
FILE* wav_file;
uint32_t wav_data_bytes;

void crash_handler_install(void) { fake::log.push_back("crash_handler_install"); }
int bus_map_init(const bus_config* c)
{
    fake::log.push_back("bus_map_init " + std::to_string(c->prom_size) + " " +
                        std::to_string(c->backup_present) + " sys0=" + std::to_string(c->sysrom[0]));
    // Kept so that a test can read the image after runtime_main has returned, which relies on the
    // runtime not freeing its ROM images.
    fake::sysrom = c->sysrom;
    return 0;
}
void bus_map_reset(void) { fake::log.push_back("bus_map_reset"); }
void io_init(int cabinet) { fake::log.push_back("io_init " + std::to_string(cabinet)); }
void io_set_inputs(const input_state* in)
{
    fake::latched.push_back(*in);
    fake::frame_calls.push_back("io_set_inputs");
}
uint8_t* video_fix_tiles;
uint8_t* video_system_fix_tiles;
uint8_t fix_table_byte;
int video_init(const uint8_t* sprites, uint64_t sprite_length, const uint8_t* fix,
               uint64_t fix_length, const uint8_t* system_fix, const uint8_t* zoom,
               uint32_t fix_bank_type)
{
    // Two sprite bytes are taken because the region is interleaved: byte 0 comes from the first
    // chip file and byte 1 from the second. Together with the four bytes from audio_init this
    // makes nine entries a run.
    fake::rom_first_bytes.insert(fake::rom_first_bytes.end(),
                                 {sprites[0], sprites[1], fix[0], system_fix[0], zoom[0]});
    fake::log.push_back("video_init " + std::to_string(sprite_length) + " " +
                        std::to_string(fix_length) + " " + std::to_string(fix_bank_type));
    // -1 leaves the game's table missing, -2 the system's.
    video_fix_tiles = fake::video_init_result == -1 ? nullptr : &fix_table_byte;
    // With -1 both pointers are null, with -2 just this one. The caller is expected to look at the
    // game's table first: for -1 the tests want the game's fix file named, although the system
    // table is missing as well.
    video_system_fix_tiles = fake::video_init_result == 0 ? &fix_table_byte : nullptr;
    return fake::video_init_result;
}
void video_chip_reset(void) { fake::log.push_back("video_chip_reset"); }
void video_set_palette_bank(int b) { fake::log.push_back("video_set_palette_bank " + std::to_string(b)); }
void video_set_fix_source(int s) { fake::log.push_back("video_set_fix_source " + std::to_string(s)); }
void video_render_line(int line, uint32_t* row)
{
    fake::note_scanline_work();
    EXPECT_EQ(row, framebuffer + 320 * line);
    EXPECT_EQ(cpu_state.cycles, frame_base_cycles + 768 * (line + 16));
    // The stamp counts the hand-offs made so far. Frame 0 is drawn after one hand-off and gets 1,
    // frame 1 gets 2, so a later reader of the buffer can tell whose picture it holds.
    row[0] = 0xFF000000u | (uint32_t)fake::pictures.size(); // which frame drew it
    fake::render_lines.push_back(line);
}
void video_vblank(void)
{
    fake::run_targets.push_back(-1); // marks the vblank point
    fake::note_scanline_work();
}
void video_free(void) { fake::log.push_back("video_free"); }
// Two sample images are read without looking at count, so a descriptor used with this double needs
// at least two sample ROMs.
int audio_init(const uint8_t* sound, size_t size, const uint8_t* system_sound,
               const uint8_t* const samples[8], const size_t sizes[8], int count)
{
    fake::rom_first_bytes.insert(fake::rom_first_bytes.end(),
                                 {sound[0], system_sound[0], samples[0][0], samples[1][0]});
    fake::log.push_back("audio_init " + std::to_string(size) + " " + std::to_string(count) + " " +
                        std::to_string(count ? sizes[0] : 0));
    return 0;
}
void audio_select_rom(int s) { fake::log.push_back("audio_select_rom " + std::to_string(s)); }
void audio_reset(void) { fake::log.push_back("audio_reset"); }
void audio_catch_up(void) { fake::frame_calls.push_back("audio_catch_up"); }
// Returning a quarter of the capacity gives 1024 frames for the expected 4096. audio_output_frame
// checks for that number, which proves that the returned count is passed on and not the capacity.
size_t audio_end_frame(stereo_frame*, size_t capacity)
{
    fake::frame_calls.push_back("audio_end_frame " + std::to_string(capacity));
    return capacity / 4;
}
void audio_output_frame(const stereo_frame* f, size_t n)
{
    fake::frame_calls.push_back("audio_output_frame");
    EXPECT_EQ(f, frame_samples);
    EXPECT_EQ(n, 1024u);
}
void audio_shutdown(void) { fake::log.push_back("audio_shutdown"); }
void exec_init(const native_entry*, size_t count, int interp_only)
{
    fake::exec_entry_count = count;
    fake::exec_interp_only = interp_only;
    fake::log.push_back("exec_init");
}
void verify_set_enabled(int e) { fake::log.push_back("verify_set_enabled " + std::to_string(e)); }
void exec_reset_cpu(void) { fake::log.push_back("exec_reset_cpu"); }
// The clock lands exactly on the target and is never moved back, so a target already passed leaves
// it alone. The frame base is noted at entry, which shows whether the runtime moved it before or
// after asking for the run.
void exec_run_until(int64_t target)
{
    fake::run_targets.push_back(target);
    fake::base_at_run.push_back(frame_base_cycles);
    fake::note_scanline_work();
    if (cpu_state.cycles < target)
        cpu_state.cycles = target;
}
void profile_report(void) { fake::log.push_back("profile_report"); }
int profile_write_misses(const char* path)
{
    fake::log.push_back(std::string("profile_write_misses ") + path);
    return fake::misses_result;
}
// A null recording path is logged as a dash, since building a string from a null pointer is
// undefined.
int host_open(const char* title, int scale, int fullscreen, int headless, const char* record)
{
    fake::log.push_back(std::string("host_open ") + title + " " + std::to_string(scale) + " " +
                        std::to_string(fullscreen) + " " + std::to_string(headless) + " " +
                        (record ? record : "-"));
    return fake::host_open_result;
}
void host_set_mute(void) { fake::log.push_back("host_set_mute"); }
int wav_open(const char* path)
{
    fake::log.push_back(std::string("wav_open ") + path);
    return fake::wav_open_result;
}
// Only p1 and select2 are filled in, so every other input a test finds latched must come from the
// script. A return of 0 asks the runtime to quit; the picture is recorded in that case too.
int host_output_frame(const uint32_t* frame, input_state* in)
{
    input_state zero = {};
    EXPECT_EQ(memcmp(in, &zero, sizeof zero), 0) << "the record must arrive cleared";
    int call = (int)fake::pictures.size();
    fake::pictures.push_back(frame);
    fake::frame_calls.push_back("host_output_frame");
    in->p1 = fake::host_p1;
    in->select2 = fake::host_select2;
    return call == fake::quit_at_call ? 0 : 1;
}
void host_close(void) { fake::log.push_back("host_close"); }
int png_write_file(const char* path, const uint32_t* pixels, int w, int h)
{
    EXPECT_EQ(pixels, framebuffer);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 224);
    fake::png_paths.push_back(path);
    // The low byte of the first pixel is the stamp left by video_render_line, so the entry tells
    // which frame's picture was saved, not just that a file was written.
    fake::frame_calls.push_back("png_write_file " + std::to_string(pixels[0] & 0xFF));
    return fake::png_result;
}

// ---- the fixture ROM set ----

namespace {

// The sizes agree with the files SetUp writes: 0x10000 bytes of program, and 0x100 bytes of
// sprites made of two files of 0x80 each. Change one side and the other must follow, as must the
// sizes expected in the start-up log.
const game_descriptor test_game = {
    "testgame", "Test Game", 0x10000,
    {{"p1.bin", 0, 0, 0x10000, 1}},
    0x100,
    {{"c1.bin", "c2.bin"}},
    "s1.bin", "m1.bin", {"v1.bin", "v2.bin"}, 2, 0,
};

// Each test runs the real runtime_main on small ROM files in a temporary folder. A test with
// several runs calls SetUp again between them to clear the logs and get a complete file set back.
// As dir then changes, paths have to be built after that call.
class RuntimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        // Events left from an earlier test would otherwise be pressed in the next one.
        script_event_count = 0; // the list itself lives on, as it does in a run
        memset(&cpu_state, 0, sizeof cpu_state);
        memset(framebuffer, 0, sizeof framebuffer);
        cpu_state.cycles = 12345; // start-up must clear it
        // Like the cycle count above, a nonzero start value that the reset has to clear; with 0
        // here a forgotten reset would go unnoticed.
        frame_base_cycles = 777;
        tmp = temp_dir(); // a fresh folder on every call
        dir = tmp.path();
        write_bytes(dir + "/p1.bin", pattern_bytes(0x10000, 0));
        std::vector<unsigned char> sys = pattern_bytes(0x20000, 0);
        // Two different bytes at the start make the byte swap of the system ROM visible: after it
        // the first byte reads 0x22, which is the 34 in the start-up log.
        sys[0] = 0x11; sys[1] = 0x22;
        write_bytes(dir + "/vksys.bin", sys);
        // Each image from here on starts with its own byte value, so two images passed in the
        // wrong order show up in rom_first_bytes.
        write_bytes(dir + "/vkfix.bin", pattern_bytes(0x20000, 0xF1));
        write_bytes(dir + "/vksnd.bin", pattern_bytes(0x20000, 0xF2));
        write_bytes(dir + "/vkzoom.bin", pattern_bytes(0x10000, 0xF3));
        write_bytes(dir + "/c1.bin", pattern_bytes(0x80, 0xC1));
        write_bytes(dir + "/c2.bin", pattern_bytes(0x80, 0xC2));
        write_bytes(dir + "/s1.bin", pattern_bytes(0x40, 0x51));
        write_bytes(dir + "/m1.bin", pattern_bytes(0x30, 0x41));
        write_bytes(dir + "/v1.bin", pattern_bytes(0x50, 0x71));
        write_bytes(dir + "/v2.bin", pattern_bytes(0x60, 0x72));
    }
    // Puts the fixed arguments in front, runs the program once and returns its exit status,
    // leaving what it wrote to stderr in err. The entries argument is the number of translated
    // routines claimed; 0 makes the run interpreter-only.
    int run(std::vector<std::string> args, size_t entries = 0)
    {
        args.insert(args.begin(), {"quillon", "--rom-path", dir, "--headless"});
        // The pointers lead into the strings held by args, so args must not grow or shrink once
        // they are collected.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        // The table has a single row while some tests claim five. The exec_init double records the
        // count and reads no row, so the contents do not matter here.
        static native_entry rows[1];
        testing::internal::CaptureStderr();
#if defined(__SANITIZE_ADDRESS__)
        // runtime_main keeps its ROM images for the life of the process, as a run does; called
        // again here, the previous call's images are no leak of the code under test.
        __lsan_disable();
#endif
        int status = runtime_main((int)argv.size(), argv.data(), game, rows, entries);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
        err = testing::internal::GetCapturedStderr();
        return status;
    }
    temp_dir tmp;
    std::string dir, err;
    // run() reads the descriptor through this pointer, which lets a test put a changed copy in
    // place. Such a copy has to outlive each run that uses it.
    const game_descriptor* game = &test_game;
};

// These calls belong between the last host set-up call and the first end-of-run call. The test
// splices them into its expected log at that point, so their order is checked along with their
// presence.
const std::vector<std::string> machine_reset_calls = {
    "bus_map_reset", "video_chip_reset", "video_set_palette_bank 0", "video_set_fix_source 1",
    "audio_select_rom 1", "audio_reset", "exec_reset_cpu",
};

TEST_F(RuntimeTest, StartUpResetAndEndOfRunInOrder)
{
    ASSERT_EQ(run({"--frames", "0", "--mute", "--wav", "out.wav", "--dump-misses", "m.txt"}), 0)
        << err;
    std::vector<std::string> expected = {
        "crash_handler_install",
        "bus_map_init 65536 1 sys0=34", // the system ROM arrives swapped (0x22 first)
        "io_init 1",
        "video_init 256 64 2",
        "audio_init 48 2 80",
        "exec_init",
        "verify_set_enabled 0",
        "host_open Test Game 3 0 1 -",
        "host_set_mute",
        "wav_open out.wav",
    };
    expected.insert(expected.end(), machine_reset_calls.begin(), machine_reset_calls.end());
    // Misses are written while everything is still open, and the host is closed before video and
    // audio are released.
    expected.insert(expected.end(), {"profile_report", "profile_write_misses m.txt", "host_close",
                                     "video_free", "audio_shutdown"});
    EXPECT_EQ(fake::log, expected);
    EXPECT_EQ(err, "[quillon] testgame: 0 recompiled entry points, interpreter only\n");
    EXPECT_EQ(fake::exec_interp_only, 1);
    EXPECT_EQ(cpu_state.cycles, 0);
    EXPECT_EQ(frame_base_cycles, 0);
    // This is the reset cycle count 0 plus 1622015. Had the watchdog been armed before the clock
    // was cleared, the old 12345 would still be in it and the value would be 1634360.
    EXPECT_EQ(watchdog_deadline, 1622015);
    EXPECT_EQ(irq_pending, IRQ_RESET);
    // frames = 0: no frame runs and the all-zero buffer is handed over once.
    ASSERT_EQ(fake::pictures.size(), 1u);
    EXPECT_EQ(fake::pictures[0], framebuffer);
    EXPECT_TRUE(fake::run_targets.empty());
}

// The second run follows without a SetUp, which is fine here: err and the exec_init values are
// overwritten by each run, and the growing call log is not looked at.
TEST_F(RuntimeTest, BannerAndInterpreterOnlyFlag)
{
    ASSERT_EQ(run({"--frames", "0"}, 5), 0);
    EXPECT_EQ(err, "[quillon] testgame: 5 recompiled entry points\n");
    EXPECT_EQ(fake::exec_interp_only, 0);
    EXPECT_EQ(fake::exec_entry_count, 5u);
    ASSERT_EQ(run({"--frames", "0", "--interp"}, 5), 0);
    EXPECT_EQ(err, "[quillon] testgame: 5 recompiled entry points, interpreter only\n");
    EXPECT_EQ(fake::exec_interp_only, 1);
}

// A descriptor's digest names the ROM set its routines were translated from; with another set
// the whole program runs in the interpreter after one warning.
TEST_F(RuntimeTest, AnotherRomSetThanTheTranslatedOneRunsInTheInterpreter)
{
    // The expected digest is computed from images loaded by the same loader the runtime uses, not
    // from the raw files, so it covers the bytes in the form the loader leaves them.
    rom_set set;
    testing::internal::CaptureStderr();
    ASSERT_EQ(rom_load_set(dir.c_str(), dir.c_str(), "vksys.bin", &test_game, &set), 0);
    testing::internal::GetCapturedStderr();
    uint64_t own = rom_code_digest(set.program, test_game.program_size, set.system);
    rom_free_set(&set);
    const std::string warning = "warning: this ROM set is not the one the program was translated "
                                "from; everything runs in the interpreter\n";
    // The warning needs three things at once: a nonzero digest, at least one translated routine,
    // and a mismatch. Each quiet row takes away one of them, and own ^ 1 differs from the right
    // digest in a single bit.
    const struct {
        uint64_t digest;
        size_t entries;
        int warns;
    } cases[] = {
        {own, 5, 0},
        {own ^ 1, 5, 1},
        {own ^ 1, 0, 0}, // nothing translated: nothing to check
        {0, 5, 0},       // a descriptor without a digest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digest);
        SCOPED_TRACE(c.entries);
        game_descriptor g = test_game;
        g.code_digest = c.digest;
        game = &g;
        ASSERT_EQ(run({"--frames", "0"}, c.entries), 0) << err;
        // There are two separate ways into the interpreter, no routines or a refused ROM set, and
        // the banner names it for both; only the second prints the warning.
        int interp = c.entries == 0 || c.warns;
        EXPECT_EQ(err, (c.warns ? warning : "") + "[quillon] testgame: " +
                           std::to_string(c.entries) + " recompiled entry points" +
                           (interp ? ", interpreter only" : "") + "\n");
        EXPECT_EQ(fake::exec_interp_only, interp);
    }
    // The copy g was local to the loop body, so the pointer would dangle if it were left as it is.
    game = &test_game;
}

// A frame is 264 scanlines of 768 cycles, 202752 in all. Every target is absolute and counted from
// the frame base, so frame 1 starts at 202752 and not at 0 again.
TEST_F(RuntimeTest, OneFrameRunsEveryScanlineTargetFromTheFrameBase)
{
    ASSERT_EQ(run({"--frames", "2"}), 0) << err;
    ASSERT_EQ(fake::run_targets.size(), 2u * 267);
    for (int f = 0; f < 2; f++) {
        const int64_t base = 202752LL * f;
        std::vector<int64_t> expected;
        for (int k = 0; k < 264; k++) {
            expected.push_back(base + 768 * k);
            // The vertical blank falls inside scanline 240: that scanline starts at 184320, the
            // blank comes 574 cycles later at 184894, and scanline 241 starts at 185088. The extra
            // run therefore sits between two regular ones.
            if (k == 240) {
                expected.push_back(base + 184894);
                expected.push_back(-1); // vblank after reaching it
            }
        }
        expected.push_back(base + 202752);
        std::vector<int64_t> got(fake::run_targets.begin() + 267 * f,
                                 fake::run_targets.begin() + 267 * (f + 1));
        EXPECT_EQ(got, expected) << "frame " << f;
    }
    ASSERT_EQ(fake::render_lines.size(), 2u * 224);
    for (int i = 0; i < 224; i++)
        EXPECT_EQ(fake::render_lines[i], i);
    EXPECT_EQ(frame_base_cycles, 2 * 202752);
}

// Code executed during the last scanline of a frame must already see the next frame's base. In
// frame 0 the 265 runs up to scanline 263 see 0, and the final run to 202752 sees 202752.
TEST_F(RuntimeTest, FrameBaseMovesBeforeTheLastScanlineRuns)
{
    ASSERT_EQ(run({"--frames", "2"}), 0) << err;
    ASSERT_EQ(fake::base_at_run.size(), 2u * 266);
    for (int f = 0; f < 2; f++) {
        std::vector<int64_t> expected(265, 202752LL * f); // scanlines 0 to 263 and vblank
        expected.push_back(202752LL * (f + 1));          // the run to the new base
        std::vector<int64_t> got(fake::base_at_run.begin() + 266 * f,
                                 fake::base_at_run.begin() + 266 * (f + 1));
        EXPECT_EQ(got, expected) << "frame " << f;
    }
}

TEST_F(RuntimeTest, EachFrameHandsOverThenRunsThenSoundThenScreenshots)
{
    // The last hand-off expected below is the one made after the loop. It delivers the picture of
    // the final frame, which no further frame would show.
    ASSERT_EQ(run({"--frames", "2", "--screenshot", "1:b.png"}), 0) << err;
    const std::vector<std::string> expected = {
        "host_output_frame", "io_set_inputs", "scanlines", "audio_catch_up",
        "audio_end_frame 4096", "audio_output_frame",
        "host_output_frame", "io_set_inputs", "scanlines", "audio_catch_up",
        "audio_end_frame 4096", "audio_output_frame",
        "png_write_file 2", // the picture drawn by frame 1, after two hand-offs
        "host_output_frame",
    };
    EXPECT_EQ(fake::frame_calls, expected);
}

TEST_F(RuntimeTest, EveryImageReachesItsConsumer)
{
    ASSERT_EQ(run({"--frames", "0"}), 0) << err;
    // Sprite region interleaved from c1 and c2, game fix, system fix, zoom; then game sound,
    // system sound and the two sample ROMs.
    EXPECT_EQ(fake::rom_first_bytes,
              (std::vector<int>{0xC1, 0xC2, 0x51, 0xF1, 0xF3, 0x41, 0xF2, 0x71, 0x72}));
}

TEST_F(RuntimeTest, OnlyTheFirst128KBOfALongerSystemRomAreSwapped)
{
    // Four bytes more than 128 KB, enough to show both sides of the limit: the pair at 0x1FFFE is
    // exchanged, while 0x20000 and the bytes after it stay in file order.
    std::vector<unsigned char> sys = pattern_bytes(0x20004, 0);
    write_bytes(dir + "/vksys.bin", sys);
    ASSERT_EQ(run({"--frames", "0"}), 0) << err;
    ASSERT_NE(fake::sysrom, nullptr);
    struct { size_t at; unsigned char value; } cases[] = {
        {0, sys[1]}, {1, sys[0]}, {0x1FFFE, sys[0x1FFFF]}, {0x1FFFF, sys[0x1FFFE]},
        {0x20000, sys[0x20000]}, {0x20001, sys[0x20001]}, {0x20003, sys[0x20003]},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fake::sysrom[c.at], c.value) << c.at;
}

// A picture is handed over at the top of the following frame, so n frames take n + 1 hand-offs.
// The first has nothing drawn yet and passes null; inputs are latched n times.
TEST_F(RuntimeTest, FrameLimitHandsOverEveryPictureOnce)
{
    ASSERT_EQ(run({"--frames", "3"}), 0);
    // Null first, then pictures 0 and 1 in the loop, picture 2 at the end.
    ASSERT_EQ(fake::pictures.size(), 4u);
    EXPECT_EQ(fake::pictures[0], nullptr);
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(fake::pictures[i], framebuffer);
    EXPECT_EQ(fake::latched.size(), 3u);
}

TEST_F(RuntimeTest, QuitAtTheTopOfAFrameRunsNothingMore)
{
    // Calls count from 0, so calls 0 and 1 let frames 0 and 1 run and call 2 ends the loop before
    // any input is latched. The closing hand-off still takes place and makes the fourth picture.
    fake::quit_at_call = 2; // the hand-off at the top of frame 2
    ASSERT_EQ(run({"--frames", "10"}), 0);
    EXPECT_EQ(fake::latched.size(), 2u);         // frames 0 and 1 ran
    EXPECT_EQ(fake::render_lines.size(), 448u);
    ASSERT_EQ(fake::pictures.size(), 4u);        // 3 in the loop, then picture 1 again
    EXPECT_EQ(fake::pictures[3], framebuffer);
    EXPECT_EQ(framebuffer[0], 0xFF000000u | 2u); // still frame 1's picture (drawn after call 2)

    SetUp();
    fake::quit_at_call = 0;
    // No frame limit is given, so the quit is what ends this run. The two pictures are the refused
    // first hand-off and the closing one.
    ASSERT_EQ(run({}), 0);
    EXPECT_TRUE(fake::latched.empty());
    ASSERT_EQ(fake::pictures.size(), 2u);
}

// The up direction held by the host has to survive in every frame, with the script's buttons added
// to it. A script that replaced the host's record would lose it in frame 1, where both press
// something for player 1.
TEST_F(RuntimeTest, ScriptEventsAreOredIntoTheHostInput)
{
    write_file(dir + "/script.txt", "1-1 a+coin\n2-3 start2\n");
    fake::host_p1 = INPUT_UP;
    ASSERT_EQ(run({"--frames", "4", "--input", (dir + "/script.txt")}), 0) << err;
    ASSERT_EQ(fake::latched.size(), 4u);
    EXPECT_EQ(fake::latched[0].p1, INPUT_UP);
    EXPECT_EQ(fake::latched[1].p1, INPUT_UP | INPUT_A);
    EXPECT_EQ(fake::latched[1].coin1, 1);
    EXPECT_EQ(fake::latched[2].coin1, 0);
    EXPECT_EQ(fake::latched[2].start2, 1);
    EXPECT_EQ(fake::latched[3].start2, 1);
    EXPECT_EQ(fake::latched[3].p1, INPUT_UP);
}

TEST_F(RuntimeTest, EachScriptButtonReachesItsOwnFieldAndSelect2StaysTheHosts)
{
    // The latched record of frame 0 holds exactly the button named, in its own field; no
    // button sets select2.
    struct { const char* name; size_t field; uint8_t value; } cases[] = {
        {"d", 0, 0x80}, {"p2up", 1, 0x01}, {"start", 2, 1}, {"start2", 3, 1},
        {"select", 4, 1}, {"coin", 6, 1}, {"coin2", 7, 1}, {"service", 8, 1}, {"test", 9, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        write_file(dir + "/script.txt", std::string("0 ") + c.name + "\n");
        ASSERT_EQ(run({"--frames", "1", "--input", dir + "/script.txt"}), 0) << err;
        ASSERT_EQ(fake::latched.size(), 1u);
        uint8_t expected[10] = {};
        expected[c.field] = c.value;
        EXPECT_EQ(memcmp(&fake::latched[0], expected, 10), 0) << c.name;
    }
    // What the host reports for select2 goes through beside the script's select.
    SetUp();
    // Set after SetUp, which would clear it again.
    fake::host_select2 = 1;
    write_file(dir + "/script.txt", "0 select\n");
    ASSERT_EQ(run({"--frames", "1", "--input", dir + "/script.txt"}), 0) << err;
    EXPECT_EQ(fake::latched[0].select1, 1);
    EXPECT_EQ(fake::latched[0].select2, 1);
}

TEST_F(RuntimeTest, ScriptRangesCoverTheirFramesOnly)
{
    // A line with a single number holds its button for six frames, so 1 covers 1 to 6, and -5
    // covers -5 to 0, of which just frame 0 exists. A leading minus is thus a sign and not a
    // range. Where 2-4 and 4-5 overlap, frame 4 is simply held.
    struct { const char* text; std::vector<int> frames; } cases[] = {
        {"-5 up\n", {0}},  // frames -5 to 0
        {"3-2 up\n", {}},  // ends before it begins
        {"1 up\n", {1, 2, 3, 4, 5, 6}},
        {"2-4 up\n4-5 up\n", {2, 3, 4, 5}},
        {"7-7 up\n", {7}},
    };
    for (const auto& c : cases) {
        SetUp();
        write_file(dir + "/script.txt", c.text);
        ASSERT_EQ(run({"--frames", "9", "--input", dir + "/script.txt"}), 0) << err;
        ASSERT_EQ(fake::latched.size(), 9u);
        std::vector<int> held;
        for (int j = 0; j < 9; j++)
            if (fake::latched[j].p1 == INPUT_UP)
                held.push_back(j);
        EXPECT_EQ(held, c.frames) << c.text;
    }
}

// Frames are numbered from 0, so a run of three has no frame 3 and no frame -1; those two requests
// are passed over without failing the run. Two requests for one frame are served in the order
// given, here b before a.
TEST_F(RuntimeTest, ScreenshotsOfTheirFrameInCommandLineOrder)
{
    fake::png_result = 0;
    ASSERT_EQ(run({"--frames", "3", "--screenshot", "1:b.png", "--screenshot", "-1:neg.png",
                   "--screenshot", "3:late.png", "--screenshot", "1:a.png"}),
              0);
    EXPECT_EQ(fake::png_paths, (std::vector<std::string>{"b.png", "a.png"}));
    EXPECT_NE(err.find("[quillon] frame 1 -> b.png\n[quillon] frame 1 -> a.png\n"),
              std::string::npos);
    // A screenshot that cannot be written: the run goes on to its end, which then fails.
    SetUp();
    fake::png_result = -1;
    ASSERT_EQ(run({"--frames", "2", "--screenshot", "0:x.png"}), 1);
    EXPECT_NE(err.find("error: cannot write x.png\n"), std::string::npos);
    EXPECT_EQ(fake::latched.size(), 2u);
    EXPECT_EQ(fake::log.back(), "audio_shutdown");
}

TEST_F(RuntimeTest, OutputThatTheHostCouldNotWriteFailsTheRunAtItsEnd)
{
    host_output_failed = 1; // as host_close leaves it after an incomplete WAV file or recording
    EXPECT_EQ(run({"--frames", "2"}), 1);
    EXPECT_EQ(fake::latched.size(), 2u);
    EXPECT_EQ(fake::log.back(), "audio_shutdown");
    // fake::reset leaves this flag alone, so without this line every later run in the process
    // would end with status 1.
    host_output_failed = 0;
}

// A bad command line gives status 2, every other failure here gives 1. The crash handler is
// installed even before the arguments are parsed, so it is the one call logged for an unknown
// option.
TEST_F(RuntimeTest, StartUpFailuresAndTheirStatuses)
{
    EXPECT_EQ(run({"--bogus"}), 2);
    EXPECT_EQ(fake::log, std::vector<std::string>{"crash_handler_install"});

    SetUp();
    EXPECT_EQ(run({"--input", dir + "/none.txt"}), 1);
    EXPECT_EQ(err, "error: cannot open " + dir + "/none.txt\n");

    SetUp();
    fake::host_open_result = -1;
    EXPECT_EQ(run({}), 1);
    SetUp();
    fake::wav_open_result = -1;
    EXPECT_EQ(run({"--wav", "x.wav"}), 1);
    EXPECT_TRUE(fake::pictures.empty());
    EXPECT_EQ(fake::log.back(), "wav_open x.wav"); // nothing is closed on the way out
    SetUp();
    fake::video_init_result = -1;
    EXPECT_EQ(run({}), 1);
}

TEST_F(RuntimeTest, AFixTileTableThatCannotBeHadNamesItsFile)
{
    fake::video_init_result = -1;
    // The trailing slash shows which folder each path is built from. The game's file comes from
    // the ROM path and has a single slash; the system file comes from the BIOS path and keeps the
    // doubled one.
    EXPECT_EQ(run({"--bios-path", dir + "/"}), 1);
    EXPECT_EQ(err, "error: not enough memory to decode the fix tiles of " + dir + "/s1.bin\n");
    SetUp();
    fake::video_init_result = -2;
    EXPECT_EQ(run({"--bios-path", dir + "/"}), 1);
    EXPECT_EQ(err, "error: not enough memory to decode the fix tiles of " + dir + "//vkfix.bin\n");
}

TEST_F(RuntimeTest, EveryRefusedSampleRomIsNamed)
{
    // A directory in place of the first sample ROM; then one of 2 GiB.
    unlink((dir + "/v1.bin").c_str());
    ASSERT_EQ(mkdir((dir + "/v1.bin").c_str(), 0700), 0);
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(err, "error: cannot open " + dir + "/v1.bin\n");
    SetUp();
    // The size is 2147483648, one byte over the largest accepted. Extending by truncate stores no
    // data, so the test does not need 2 GiB of disk.
    ASSERT_EQ(truncate((dir + "/v2.bin").c_str(), 0x80000000), 0); // 2 GiB, sparse
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(err, "error: " + dir + "/v2.bin is larger than 2147483647 bytes\n");
}

// Loading goes on after the first missing file, so a user sees the whole list in one run. The log
// shows that this happens before any machine part is initialised.
TEST_F(RuntimeTest, MissingRomFilesAreAllReportedThenOneLine)
{
    unlink((dir + "/vkfix.bin").c_str());
    unlink((dir + "/m1.bin").c_str());
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(err, "error: cannot open " + dir + "/vkfix.bin\n"
                   "error: cannot open " + dir + "/m1.bin\n"
                   "error: missing ROM files; see docs/running.md for the expected set\n");
    EXPECT_EQ(fake::log, std::vector<std::string>{"crash_handler_install"});
}

TEST_F(RuntimeTest, ShortSystemFilesAreRefused)
{
    // Three of the sizes are one byte short of the minimum, which pins the limit exactly. The
    // messages carry the bare file name, unlike the ones for files that cannot be opened, which
    // give the full path.
    struct { const char* file; size_t size; const char* message; } cases[] = {
        {"vksys.bin", 0x1FFFF, "error: vksys.bin is not a 128 KB system ROM\n"},
        {"vkfix.bin", 0x1FFFF, "error: vkfix.bin is smaller than 131072 bytes\n"},
        {"vksnd.bin", 100, "error: vksnd.bin is smaller than 131072 bytes\n"},
        {"vkzoom.bin", 0xFFFF, "error: vkzoom.bin is smaller than 65536 bytes\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        write_bytes(dir + "/" + c.file, pattern_bytes(c.size, 0));
        EXPECT_EQ(run({}), 1) << c.file;
        EXPECT_EQ(err, c.message);
    }
    // A longer system ROM is accepted.
    SetUp();
    write_bytes(dir + "/vksys.bin", pattern_bytes(0x30000, 0));
    EXPECT_EQ(run({"--frames", "0"}), 0) << err;
}

// A missing sample ROM does not bring the closing line about missing ROM files that the other
// files do; the one message is all that is printed.
TEST_F(RuntimeTest, MissingSampleRomEndsStartUpAfterTheReadersMessage)
{
    unlink((dir + "/v2.bin").c_str());
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(err, "error: cannot open " + dir + "/v2.bin\n");
}

TEST_F(RuntimeTest, AMissesListNotWrittenEndsTheRunWithStatusOne)
{
    fake::misses_result = -1;
    EXPECT_EQ(run({"--frames", "1", "--dump-misses", "/nonexistent/m.txt"}), 1);
    EXPECT_EQ(err, "[quillon] testgame: 0 recompiled entry points, interpreter only\n"
                   "error: cannot write /nonexistent/m.txt\n");
    // The end of run still closes everything.
    std::vector<std::string> tail(fake::log.end() - 5, fake::log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"profile_report", "profile_write_misses /nonexistent/m.txt",
                                              "host_close", "video_free", "audio_shutdown"}));
    // This also sets misses_result back to 0, so the same command line now ends with status 0 and
    // no error line.
    SetUp();
    EXPECT_EQ(run({"--frames", "1", "--dump-misses", "m.txt"}), 0);
    EXPECT_EQ(err, "[quillon] testgame: 0 recompiled entry points, interpreter only\n");
}

// The deadline is an absolute cycle number, so each kick counts from the clock as it stands and
// not from the previous deadline: at cycle 1000 it becomes 1623015. No run is needed, since the
// kick depends on the clock alone.
TEST_F(RuntimeTest, WatchdogKickRearmsFromTheCurrentCycle)
{
    cpu_state.cycles = 1000;
    watchdog_kick();
    EXPECT_EQ(watchdog_deadline, 1000 + 1622015);
}

} // namespace
