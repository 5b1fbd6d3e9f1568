// End-to-end runs of quillon-demo on the bundled ROM set, headless: the boot screen, the game
// screen and its raster effect, the sound in the WAV file, the inputs on the fix layer, the
// watchdog reset, the calendar clock and the determinism of whole runs. Screens are checked by
// decoding fix-layer cells with the demo's own font and by chosen rows of pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "demo_files.h"

#include "tools/demo_data/demo_data.h"

#if !defined(QUILLON_DEMO_PATH) || !defined(QUILLON_DEMO_BUILD_DIR)
#error "QUILLON_DEMO_PATH and QUILLON_DEMO_BUILD_DIR must name the program and the build directory"
#endif

enum { WIDTH = 320, HEIGHT = 224, WAV_RATE = 55555 };

struct picture {
    std::vector<uint32_t> px; // 0xRRGGBB
};

// The build directory, compiled in: the test environment's variables do not reach every runner.
static std::string build_dir(void)
{
    return QUILLON_DEMO_BUILD_DIR;
}

static std::string out_dir(void)
{
    return demo_out_dir(build_dir(), "demo_e2e");
}


static uint32_t be32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The screenshots are RGB PNG files whose zlib stream holds stored deflate blocks; that is all
// this reader understands.
static bool read_png(const std::string& path, picture* pic)
{
    std::vector<uint8_t> file, z, raw;
    if (!demo_read_whole(path, &file) || file.size() < 8)
        return false;
    for (size_t at = 8; at + 12 <= file.size();) {
        uint32_t length = be32(&file[at]);
        std::string type((const char*)&file[at + 4], 4);
        if (type == "IDAT")
            z.insert(z.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
        at += 12 + length;
    }
    for (size_t at = 2; at + 5 <= z.size();) {
        uint8_t head = z[at];
        if ((head & 6) != 0)
            return false; // a compressed block
        size_t length = z[at + 1] | z[at + 2] << 8;
        raw.insert(raw.end(), z.begin() + at + 5, z.begin() + at + 5 + length);
        at += 5 + length;
        if (head & 1)
            break;
    }
    if (raw.size() != (size_t)HEIGHT * (3 * WIDTH + 1))
        return false;
    pic->px.resize(WIDTH * HEIGHT);
    for (int y = 0; y < HEIGHT; y++) {
        const uint8_t* row = &raw[(size_t)y * (3 * WIDTH + 1)];
        if (row[0] != 0)
            return false;
        for (int x = 0; x < WIDTH; x++)
            pic->px[y * WIDTH + x] = (uint32_t)row[1 + 3 * x] << 16 | row[2 + 3 * x] << 8 | row[3 + 3 * x];
    }
    return true;
}

// The character in fix-layer cell (col, map row): its white pixels matched against the font.
static char cell_char(const picture& pic, int col, int row)
{
    uint8_t mask[8];
    for (int r = 0; r < 8; r++) {
        mask[r] = 0;
        int y = 8 * row - 16 + r;
        for (int x = 0; x < 8; x++) {
            uint32_t p = pic.px[y * WIDTH + 8 * col + x];
            if ((p >> 16 & 0xFF) >= 0xF0 && (p >> 8 & 0xFF) >= 0xF0 && (p & 0xFF) >= 0xF0)
                mask[r] |= (uint8_t)(0x80 >> x);
        }
    }
    for (int ch = 0x20; ch <= 0x7E; ch++) {
        const uint8_t* g = demo_font_glyph(ch);
        bool same = true;
        for (int r = 0; r < 8 && same; r++)
            same = g[r] == mask[r];
        if (same)
            return (char)ch;
    }
    return '?';
}

static std::string cell_text(const picture& pic, int col, int row, int length)
{
    std::string s;
    for (int i = 0; i < length; i++)
        s += cell_char(pic, col + i, row);
    return s;
}

// A palette word as the screen shows it.
static uint32_t palette_colour(uint16_t w)
{
    int n = (w & 0x8000) ? 0 : 1;
    int r = ((w >> 8) & 15) << 2 | ((w >> 14) & 1) << 1 | n;
    int g = ((w >> 4) & 15) << 2 | ((w >> 13) & 1) << 1 | n;
    int b = (w & 15) << 2 | ((w >> 12) & 1) << 1 | n;
    return (uint32_t)(r * 255 / 63) << 16 | (uint32_t)(g * 255 / 63) << 8 | (uint32_t)(b * 255 / 63);
}

// The commonest colour of a picture row: the backdrop wherever sprites leave most of it.
static uint32_t row_backdrop(const picture& pic, int y)
{
    std::map<uint32_t, int> count;
    for (int x = 0; x < WIDTH; x++)
        count[pic.px[y * WIDTH + x]]++;
    uint32_t best = 0;
    int most = -1;
    for (const auto& c : count) {
        if (c.second > most) {
            most = c.second;
            best = c.first;
        }
    }
    return best;
}

struct demo_run {
    std::string name;
    int frames = 600;
    std::vector<int> shots;
    std::string script;     // input script text, empty for none
    std::string fake_time;  // a frozen local time for faketime, empty for the host's clock
    bool wav = false;
};

static std::string shot_path(const demo_run& run, int frame)
{
    return out_dir() + "/" + run.name + "-" + std::to_string(frame) + ".png";
}

static std::string wav_path(const demo_run& run)
{
    return out_dir() + "/" + run.name + ".wav";
}

// Runs quillon-demo headless and returns its exit status.
static int run_demo(const demo_run& run)
{
    std::string cmd;
    // faketime -f with a plain date stops the clock there; without -f the clock would start at
    // that date and run on, so a slow run would show other seconds than a fast one. Its library
    // is preloaded before the sanitizer's, which a sanitizer build must be told to accept.
    if (!run.fake_time.empty())
        cmd += "ASAN_OPTIONS=verify_asan_link_order=0 FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f '" +
               run.fake_time + "' ";
    cmd += std::string("'") + QUILLON_DEMO_PATH + "' --headless --rom-path '" + build_dir() +
           "/demo/roms' --frames " + std::to_string(run.frames);
    for (int f : run.shots)
        cmd += " --screenshot " + std::to_string(f) + ":'" + shot_path(run, f) + "'";
    if (run.wav)
        cmd += " --wav '" + wav_path(run) + "'";
    if (!run.script.empty()) {
        std::string script = out_dir() + "/" + run.name + ".txt";
        FILE* f = fopen(script.c_str(), "w");
        if (!f)
            return -1;
        fputs(run.script.c_str(), f);
        fclose(f);
        cmd += " --input '" + script + "'";
    }
    cmd += " 2>'" + out_dir() + "/" + run.name + ".log'";
    int status = system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static picture load_shot(const demo_run& run, int frame)
{
    picture pic;
    EXPECT_TRUE(read_png(shot_path(run, frame), &pic)) << shot_path(run, frame);
    if (pic.px.empty())
        pic.px.assign(WIDTH * HEIGHT, 0);
    return pic;
}

static bool shows_boot_screen(const picture& pic)
{
    return cell_text(pic, 13, 5, 14) == "QUILLON SYSTEM" && cell_text(pic, 6, 17, 4) == "GAME" &&
           cell_text(pic, 12, 17, 12) == "QUILLON DEMO";
}

static bool shows_game_screen(const picture& pic)
{
    return cell_text(pic, 1, 2, 5) == "FRAME" && cell_text(pic, 1, 3, 5) == "SCORE" &&
           cell_text(pic, 0, 24, 26) == "WINDOW B0 OK B1 OK WRAP OK";
}

static long frame_counter(const picture& pic)
{
    std::string digits = cell_text(pic, 7, 2, 8);
    for (char c : digits)
        if (c < '0' || c > '9')
            return -1;
    return atol(digits.c_str());
}

// One 600-frame run shared by the tests of the plain run.
class DemoRun : public ::testing::Test {
protected:
    static demo_run run;
    static int status;
    static void SetUpTestSuite()
    {
        run.name = "plain";
        run.shots = {60, 300, 420, 599};
        run.wav = true;
        status = run_demo(run);
    }
};
demo_run DemoRun::run;
int DemoRun::status = -1;

TEST_F(DemoRun, EndsWithStatusZero)
{
    EXPECT_EQ(status, 0);
}

TEST_F(DemoRun, BootScreenThenGameScreen)
{
    picture boot = load_shot(run, 60);
    EXPECT_TRUE(shows_boot_screen(boot)) << cell_text(boot, 0, 5, 40);
    EXPECT_EQ(cell_text(boot, 6, 13, 15), "WORK RAM     OK");
    EXPECT_EQ(cell_text(boot, 6, 14, 15), "VIDEO RAM    OK");
    EXPECT_EQ(cell_text(boot, 6, 15, 15), "SOUND        OK"); // the chime's command echoed
    for (int f : {300, 599}) {
        picture game = load_shot(run, f);
        EXPECT_TRUE(shows_game_screen(game)) << "frame " << f << ": " << cell_text(game, 0, 2, 40);
        // Row 25's groups of six columns come from fix banks 0 to 3, each drawing its font in
        // its own colour: bank 0's white text decodes, the other three show in their colours.
        EXPECT_EQ(cell_text(game, 0, 25, 5), "BANK0");
        static const uint16_t bank_colours[3] = {0x7FF0, 0x70FF, 0x7F0F};
        for (int g = 1; g < 4; g++) // the top of the B's stem: column 1, row 0 of its cell
            EXPECT_EQ(game.px[(8 * 25 - 16) * WIDTH + 8 * 6 * g + 1], palette_colour(bank_colours[g - 1]))
                << "frame " << f << " bank " << g;
    }
}

// The reply latch echoes each command: row 26 shows a command and the reply read after it.
TEST_F(DemoRun, ReplyLatchEchoesTheSoundCommands)
{
    static const char* const commands[] = {"02", "03", "10", "11", "12", "13"};
    for (int f : {300, 420, 599}) {
        picture game = load_shot(run, f);
        std::string sent = cell_text(game, 6, 26, 2), reply = cell_text(game, 15, 26, 2);
        bool known = false;
        for (const char* c : commands)
            known |= sent == c;
        EXPECT_TRUE(known) << "frame " << f << " command " << sent;
        EXPECT_EQ(reply, sent) << "frame " << f;
    }
}

TEST_F(DemoRun, FrameCountAdvances)
{
    long a = frame_counter(load_shot(run, 300)), b = frame_counter(load_shot(run, 599));
    ASSERT_GT(a, 0);
    EXPECT_EQ(b - a, 299);
}

// The raster timer switches to palette bank 1 at picture row 144; re-armed by its handler, it
// then gives the water five bands of 16 rows in two alternating backdrop colours.
TEST_F(DemoRun, RasterEffectSplitsTheBackdrop)
{
    uint32_t sky = palette_colour(0x0126);
    uint32_t water[2] = {palette_colour(0x0241), palette_colour(0x0352)};
    for (int f : {300, 599}) {
        picture game = load_shot(run, f);
        for (int y : {0, 40, 100, 143})
            EXPECT_EQ(row_backdrop(game, y), sky) << "frame " << f << " row " << y;
        for (int band = 0; band < 5; band++) {
            for (int y : {144 + 16 * band, 151 + 16 * band, 159 + 16 * band})
                EXPECT_EQ(row_backdrop(game, y), water[band & 1])
                    << "frame " << f << " row " << y;
        }
    }
    picture boot = load_shot(run, 60);
    EXPECT_EQ(row_backdrop(boot, 40), row_backdrop(boot, 200)); // no split on the boot screen
}

// The chain, one sprite entry of size 33 at x = 304, repeats over all 512 lines: every picture
// row has sprite pixels in its 16 columns.
TEST_F(DemoRun, TallSpriteCoversEveryRow)
{
    for (int f : {300, 599}) {
        picture game = load_shot(run, f);
        int bare = 0;
        for (int y = 0; y < HEIGHT; y++) {
            uint32_t backdrop = row_backdrop(game, y);
            bool drawn = false;
            for (int x = 304; x < 320 && !drawn; x++)
                drawn = game.px[y * WIDTH + x] != backdrop;
            bare += !drawn;
        }
        EXPECT_EQ(bare, 0) << "frame " << f;
    }
}

TEST_F(DemoRun, SpritesMove)
{
    picture a = load_shot(run, 300), b = load_shot(run, 420);
    int changed = 0;
    for (int y = 40; y < 140; y++)
        for (int x = 0; x < WIDTH; x++)
            changed += a.px[y * WIDTH + x] != b.px[y * WIDTH + x];
    EXPECT_GT(changed, 200);
}

static std::vector<int16_t> read_wav_samples(const std::string& path)
{
    std::vector<uint8_t> file;
    std::vector<int16_t> samples;
    if (!demo_read_whole(path, &file) || file.size() < 44)
        return samples;
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t length = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | (uint32_t)file[at + 7] << 24;
        if (std::string((const char*)&file[at], 4) == "data") {
            for (size_t i = at + 8; i + 1 < at + 8 + length && i + 1 < file.size(); i += 2)
                samples.push_back((int16_t)(file[i] | file[i + 1] << 8));
            break;
        }
        at += 8 + length;
    }
    return samples;
}

// Root mean square of both channels over video frames first to last.
static double level(const std::vector<int16_t>& s, int first, int last)
{
    size_t from = (size_t)(first * (double)WAV_RATE / 59.185606) * 2;
    size_t to = (size_t)((last + 1) * (double)WAV_RATE / 59.185606) * 2;
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to && i < s.size(); i++, n++)
        sum += (double)s[i] * s[i];
    return n ? std::sqrt(sum / n) : 0.0;
}

// Silence until the boot chime is commanded, sound after it and through the game's music.
TEST_F(DemoRun, WavHoldsSoundThatStartsWithTheChime)
{
    std::vector<int16_t> s = read_wav_samples(wav_path(run));
    ASSERT_GT(s.size(), (size_t)(590 * 2 * 938));
    double before = level(s, 0, 5), chime = level(s, 20, 80), game = level(s, 300, 599);
    EXPECT_LT(before, 50.0);
    EXPECT_GT(chime, 200.0);
    EXPECT_GT(game, 200.0);
}

struct input_case {
    const char* button;
    int row, col;
    char shown;
};

// Each button held for six frames on its own, read from the fix layer four frames in.
TEST(DemoE2E, InputsShowOnTheFixLayer)
{
    static const input_case cases[] = {
        {"up", 27, 3, 'U'}, {"down", 27, 4, 'D'}, {"left", 27, 5, 'L'}, {"right", 27, 6, 'R'},
        {"a", 27, 7, 'A'}, {"b", 27, 8, 'B'}, {"c", 27, 9, 'C'}, {"d", 27, 10, 'D'},
        {"start", 27, 12, 'S'}, {"select", 27, 13, 'E'},
        {"p2up", 27, 23, 'U'}, {"p2down", 27, 24, 'D'}, {"p2left", 27, 25, 'L'},
        {"p2right", 27, 26, 'R'}, {"p2a", 27, 27, 'A'}, {"p2b", 27, 28, 'B'},
        {"p2c", 27, 29, 'C'}, {"p2d", 27, 30, 'D'}, {"start2", 27, 32, 'S'},
        {"coin", 28, 5, '1'}, {"coin2", 28, 6, '2'}, {"service", 28, 16, 'S'}, {"test", 28, 23, 'T'},
    };
    const int n = sizeof cases / sizeof cases[0];
    demo_run run;
    run.name = "inputs";
    run.frames = 200 + 10 * n + 10;
    for (int i = 0; i < n; i++) {
        run.script += std::to_string(200 + 10 * i) + " " + cases[i].button + "\n";
        run.shots.push_back(200 + 10 * i + 4);
    }
    run.shots.push_back(195);
    ASSERT_EQ(run_demo(run), 0);
    picture idle = load_shot(run, 195);
    ASSERT_TRUE(shows_game_screen(idle));
    for (int i = 0; i < n; i++) {
        const input_case& c = cases[i];
        EXPECT_EQ(cell_char(idle, c.col, c.row), '.') << c.button << " before it is pressed";
        picture pic = load_shot(run, 200 + 10 * i + 4);
        EXPECT_EQ(cell_char(pic, c.col, c.row), c.shown) << c.button;
        for (const input_case& other : cases) {
            if (&other == &c)
                continue;
            EXPECT_EQ(cell_char(pic, other.col, other.row), '.')
                << other.button << " while " << c.button << " is pressed";
        }
    }
}

// Holding select with button D stops the watchdog kicks: the machine resets, the boot screen
// comes back while the run's frames go on, and the game starts again with a new frame count.
TEST(DemoE2E, WatchdogInputResetsTheMachine)
{
    demo_run run;
    run.name = "watchdog";
    run.script = "300-330 select+d\n";
    run.shots = {295, 360, 599};
    ASSERT_EQ(run_demo(run), 0);
    picture before = load_shot(run, 295), during = load_shot(run, 360), after = load_shot(run, 599);
    ASSERT_TRUE(shows_game_screen(before));
    EXPECT_TRUE(shows_boot_screen(during));
    ASSERT_TRUE(shows_game_screen(after));
    long counted_before = frame_counter(before), counted_after = frame_counter(after);
    EXPECT_GT(counted_before, 100);
    EXPECT_GE(counted_after, 0);
    EXPECT_LT(counted_after, counted_before); // the game's RAM was cleared by the boot
}

static std::string two_digits(int v)
{
    char s[4];
    snprintf(s, sizeof s, "%02d", v % 100);
    return s;
}

static std::string clock_text(const struct tm* t)
{
    return two_digits(t->tm_hour) + ":" + two_digits(t->tm_min) + ":" + two_digits(t->tm_sec);
}

TEST(DemoE2E, CalendarTimeMatchesTheHost)
{
    demo_run run;
    run.name = "clock";
    run.frames = 200;
    run.shots = {60, 190};
    time_t before = time(nullptr);
    ASSERT_EQ(run_demo(run), 0);
    time_t after = time(nullptr);
    picture boot = load_shot(run, 60), game = load_shot(run, 190);
    std::string shown = cell_text(game, 22, 3, 8), boot_shown = cell_text(boot, 19, 11, 8);
    bool matched = false, boot_matched = false;
    for (time_t t = before; t <= after; t++) {
        struct tm local;
        localtime_r(&t, &local);
        std::string date = two_digits(local.tm_year) + "-" + two_digits(local.tm_mon + 1) + "-" +
                           two_digits(local.tm_mday);
        matched |= shown == clock_text(&local) && cell_text(game, 8, 4, 8) == date;
        boot_matched |= boot_shown == clock_text(&local) && cell_text(boot, 21, 10, 8) == date;
    }
    EXPECT_TRUE(matched) << "shown " << shown;
    EXPECT_TRUE(boot_matched) << "shown " << boot_shown;
}

TEST(DemoE2E, FixedClockShowsOnBothScreens)
{
    demo_run run;
    run.name = "faketime";
    run.frames = 200;
    run.shots = {60, 190};
    run.fake_time = "2026-12-17 19:45:08";
    ASSERT_EQ(run_demo(run), 0);
    picture boot = load_shot(run, 60), game = load_shot(run, 190);
    EXPECT_EQ(cell_text(boot, 19, 10, 14), "2026-12-17 THU");
    EXPECT_EQ(cell_text(boot, 19, 11, 8), "19:45:08");
    EXPECT_EQ(cell_text(game, 1, 4, 15), "DATE 2026-12-17");
    EXPECT_EQ(cell_text(game, 22, 3, 8), "19:45:08");
}

TEST(DemoE2E, SameRunTwiceGivesTheSameFiles)
{
    demo_run first, second;
    first.name = "same-a";
    second.name = "same-b";
    for (demo_run* r : {&first, &second}) {
        r->frames = 400;
        r->shots = {30, 200, 399};
        r->wav = true;
        r->fake_time = "2026-12-17 19:45:08";
        r->script = "250-300 right+a\n260 coin\n270 start\n";
        ASSERT_EQ(run_demo(*r), 0);
    }
    for (int f : first.shots) {
        std::vector<uint8_t> a, b;
        ASSERT_TRUE(demo_read_whole(shot_path(first, f), &a));
        ASSERT_TRUE(demo_read_whole(shot_path(second, f), &b));
        EXPECT_TRUE(a == b) << "frame " << f;
    }
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(demo_read_whole(wav_path(first), &a));
    ASSERT_TRUE(demo_read_whole(wav_path(second), &b));
    EXPECT_GT(a.size(), 44u);
    EXPECT_TRUE(a == b);
}

// A game played with the fire button held: start at frame 200, thirty seconds of play, three
// of GAME OVER (with a coin at frame 2100), then ATTRACT again; select with button D at frame
// 2300 resets the machine.
class DemoGame : public ::testing::Test {
protected:
    static demo_run run;
    static int status;
    static void SetUpTestSuite()
    {
        run.name = "game";
        run.frames = 2700;
        run.script = "200 start\n200-2050 a\n2100 coin\n2300-2330 select+d\n";
        run.shots = {190, 2150, 2690};
        run.wav = true;
        status = run_demo(run);
    }
};
demo_run DemoGame::run;
int DemoGame::status = -1;

// The new best score is kept in backup RAM: it survives the watchdog reset that clears the
// work RAM.
TEST_F(DemoGame, HighScoreSurvivesAReset)
{
    ASSERT_EQ(status, 0);
    picture first = load_shot(run, 190), over = load_shot(run, 2150), again = load_shot(run, 2690);
    std::string first_hi = cell_text(first, 20, 2, 6);
    std::string score = cell_text(over, 7, 3, 6), hi = cell_text(over, 20, 2, 6);
    EXPECT_EQ(cell_text(over, 20, 4, 9), "GAME OVER");
    EXPECT_GT(score, first_hi); // same width, so the text order is the number order
    EXPECT_EQ(hi, score);
    EXPECT_TRUE(shows_game_screen(again));
    EXPECT_EQ(cell_text(again, 20, 2, 6), hi);
    EXPECT_LT(frame_counter(again), 300);
}

// GAME OVER sends "stop music" and the return to ATTRACT "start music": the WAV file falls
// silent between the two commands and has sound on either side.
TEST_F(DemoGame, MusicStopsAtGameOverAndStartsAgain)
{
    ASSERT_EQ(status, 0);
    std::vector<int16_t> s = read_wav_samples(wav_path(run));
    ASSERT_GT(s.size(), (size_t)(2690 * 2 * 938));
    EXPECT_GT(level(s, 1900, 1990), 200.0);
    EXPECT_LT(level(s, 2030, 2095), 50.0);
    EXPECT_LT(level(s, 2125, 2180), 50.0);
    EXPECT_GT(level(s, 2200, 2290), 200.0);
}

// In the silence of GAME OVER the coin's command plays its effect, and only for a moment.
TEST_F(DemoGame, CoinEffectSoundsInTheSilence)
{
    ASSERT_EQ(status, 0);
    std::vector<int16_t> s = read_wav_samples(wav_path(run));
    ASSERT_GT(s.size(), (size_t)(2690 * 2 * 938));
    EXPECT_LT(level(s, 2040, 2095), 50.0);
    EXPECT_GT(level(s, 2102, 2112), 200.0);
    EXPECT_LT(level(s, 2125, 2180), 50.0);
}
