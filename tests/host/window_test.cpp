// The window side: picture placement, pacing arithmetic and the keyboard table as pure steps;
// events and controllers under SDL's dummy video driver (virtual controllers stand in for real
// ones); and a windowed run under a virtual X server, with key presses sent as X events.
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>


#include "host/host.h"
#include "host/host_internal.h"
#include "host_test_util.h"
#include "startup/runtime.h"

// Window creation that fails on request: SDL's own, unless the test asks for a refusal.
static int refuse_windows = 0;
extern "C" SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
    if (refuse_windows) {
        SDL_SetError("no window today");
        return nullptr;
    }
    using create_fn = SDL_Window* (*)(const char*, int, int, int, int, Uint32);
    static create_fn real = (create_fn)dlsym(RTLD_NEXT, "SDL_CreateWindow");
    return real(title, x, y, w, h, flags);
}

namespace {

bool same_input(const input_state& a, const input_state& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

input_state caller_record()
{
    input_state in = {};
    in.p2 = 0x5A;    // no key sets p2 or select2: the caller's values stay
    in.select2 = 1;
    in.start1 = 1;   // keyboard fields are set to the key state, released = 0
    return in;
}

// --- pure steps ---

TEST(HostPictureRect, WindowStretchesFullscreenLetterboxesTo4By3)
{
    struct { int w, h, fullscreen; SDL_Rect want; } cases[] = {
        {1920, 1080, 1, {240, 0, 1440, 1080}},
        {1280, 1024, 1, {0, 32, 1280, 960}},
        {640, 480, 1, {0, 0, 640, 480}},
        {1000, 500, 1, {167, 0, 666, 500}},
        {1920, 1080, 0, {0, 0, 1920, 1080}},
        {0, 0, 1, {0, 0, 0, 0}},
        {800, 0, 1, {0, 0, 800, 0}},
    };
    for (const auto& c : cases) {
        SDL_Rect r = host_picture_rect(c.w, c.h, c.fullscreen);
        EXPECT_TRUE(r.x == c.want.x && r.y == c.want.y && r.w == c.want.w && r.h == c.want.h)
            << c.w << "x" << c.h << " fullscreen " << c.fullscreen << " gave " << r.x << "," << r.y
            << " " << r.w << "x" << r.h;
    }
}

TEST(HostPacing, PeriodIsTheTruncatedFrameTime)
{
    EXPECT_EQ(host_frame_period(1000000000), 16896000u); // 1e9 / 59.185606 = 16,896,000.06
    EXPECT_EQ(host_frame_period(1000000), 16896u);
    EXPECT_EQ(host_frame_period(10000000), 168960u);
}

TEST(HostPacing, DelayUntilTheDeadlineAndTheCatchUpBound)
{
    const uint64_t freq = 1000000000, deadline = 5000000000ull;
    struct { uint64_t now; uint64_t delay; uint64_t deadline_after; } cases[] = {
        {deadline - 16896000, 16, deadline},       // a whole frame early: whole milliseconds
        {deadline - 999999, 0, deadline},          // under a millisecond
        {deadline, 0, deadline},                   // exactly due
        {deadline + 50000000, 0, deadline},        // 50 ms behind: made up by the next frames
        {deadline + 100000000, 0, deadline},       // exactly 0.1 s behind: still made up
        {deadline + 100000001, 0, deadline + 100000001}, // beyond: a new schedule from now
        {deadline + 500000000, 0, deadline + 500000000}, // a 0.5 s stall
    };
    for (const auto& c : cases) {
        host_next_frame_deadline = deadline;
        EXPECT_EQ(host_pace_delay_ms(c.now, freq), c.delay) << "now " << c.now;
        EXPECT_EQ(host_next_frame_deadline, c.deadline_after) << "now " << c.now;
    }
}

TEST(HostKeyboard, EachKeyByScancode)
{
    struct { SDL_Scancode key; uint8_t input_state::*field; uint8_t value; } cases[] = {
        {SDL_SCANCODE_UP, &input_state::p1, INPUT_UP},
        {SDL_SCANCODE_DOWN, &input_state::p1, INPUT_DOWN},
        {SDL_SCANCODE_LEFT, &input_state::p1, INPUT_LEFT},
        {SDL_SCANCODE_RIGHT, &input_state::p1, INPUT_RIGHT},
        {SDL_SCANCODE_Z, &input_state::p1, INPUT_A},
        {SDL_SCANCODE_X, &input_state::p1, INPUT_B},
        {SDL_SCANCODE_C, &input_state::p1, INPUT_C},
        {SDL_SCANCODE_V, &input_state::p1, INPUT_D},
        {SDL_SCANCODE_1, &input_state::start1, 1},
        {SDL_SCANCODE_2, &input_state::start2, 1},
        {SDL_SCANCODE_3, &input_state::select1, 1},
        {SDL_SCANCODE_5, &input_state::coin1, 1},
        {SDL_SCANCODE_6, &input_state::coin2, 1},
        {SDL_SCANCODE_9, &input_state::service, 1},
        {SDL_SCANCODE_F2, &input_state::test, 1},
        {SDL_SCANCODE_B, nullptr, 0},    // unmapped
        {SDL_SCANCODE_4, nullptr, 0},    // unmapped
        {SDL_SCANCODE_KP_1, nullptr, 0}, // the keypad's 1 is another key
    };
    for (const auto& c : cases) {
        uint8_t keys[SDL_NUM_SCANCODES] = {};
        keys[c.key] = 1;
        input_state in = caller_record();
        host_read_keyboard(keys, &in);
        input_state want = {};
        want.p2 = 0x5A;
        want.select2 = 1;
        if (c.field)
            want.*c.field = c.value;
        EXPECT_TRUE(same_input(in, want)) << SDL_GetScancodeName(c.key);
    }
}

TEST(HostKeyboard, KeysCombineIntoPlayerOne)
{
    uint8_t keys[SDL_NUM_SCANCODES] = {};
    keys[SDL_SCANCODE_UP] = keys[SDL_SCANCODE_LEFT] = keys[SDL_SCANCODE_V] = 1;
    input_state in = {};
    in.p1 = 0x20; // set by the caller: kept
    host_read_keyboard(keys, &in);
    EXPECT_EQ(in.p1, INPUT_UP | INPUT_LEFT | INPUT_D | INPUT_B);
}

// --- start-up failures ---

TEST(HostInit, VideoThatCannotStartFailsTheOpen)
{
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    int rc = host_open("t", 1, 0, 0, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(err.rfind("error: SDL_Init: ", 0), 0u) << err;
    EXPECT_EQ(host_window, nullptr);
    SDL_Quit();
}

// Without a display SDL falls back to drivers that show nothing; unless SDL_VIDEODRIVER asks for
// one of them, that is no display.
TEST(HostInit, DriverThatShowsNothingCountsAsNoDisplayUnlessAskedFor)
{
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    testing::internal::CaptureStderr();
    int rc = host_open("t", 1, 0, 0, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, -1);
    // Other lines may come from SDL's drivers as it tries them; ours is the last.
    size_t ours = err.rfind("error: SDL_Init: ");
    ASSERT_NE(ours, std::string::npos) << err;
    EXPECT_TRUE(ours == 0 || err[ours - 1] == '\n') << err;
    EXPECT_EQ(err.find('\n', ours), err.size() - 1) << err;
    EXPECT_EQ(host_window, nullptr);
    EXPECT_EQ(SDL_WasInit(0), 0u);

    for (const char* asked : {"offscreen", "x11,offscreen", "dummy"}) {
        SCOPED_TRACE(asked);
        setenv("SDL_VIDEODRIVER", asked, 1);
        ASSERT_EQ(host_open("t", 1, 0, 0, nullptr), 0);
        EXPECT_NE(host_window, nullptr);
        host_close();
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
}

// The dummy driver's display is 1024 x 768: scale 3 fits, scale 4 (1280 x 896) does not, and a
// scale outside 1 to 51 never reaches SDL. Either is a command-line error for start-up.
TEST(HostInit, ScaleThatDoesNotFitTheDisplayIsACommandLineError)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct { int scale; int rc; const char* err; } cases[] = {
        {3, 0, ""},
        {4, HOST_OPEN_USAGE, "error: --scale 4 needs a 1280x896 window; the display is 1024x768\n"},
        {0, HOST_OPEN_USAGE, "error: --scale 0 is outside 1 to 51\n"},
        {10000000, HOST_OPEN_USAGE, "error: --scale 10000000 is outside 1 to 51\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        testing::internal::CaptureStderr();
        int rc = host_open("t", c.scale, 0, 0, nullptr);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(err, c.err);
        if (rc == 0) {
            int w = 0, h = 0;
            SDL_GetWindowSize(host_window, &w, &h);
            EXPECT_EQ(w, 960);
            EXPECT_EQ(h, 672);
            host_close();
        } else {
            EXPECT_EQ(host_window, nullptr);
            EXPECT_EQ(SDL_WasInit(0), 0u);
        }
    }
}

// A window that cannot be made is reported, and nothing of SDL is left running.
TEST(HostInit, WindowThatCannotBeCreatedFailsTheOpen)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    refuse_windows = 1;
    testing::internal::CaptureStderr();
    int rc = host_open("t", 1, 0, 0, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    refuse_windows = 0;
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(err, "error: SDL_CreateWindow: no window today\n");
    EXPECT_EQ(host_window, nullptr);
    EXPECT_EQ(SDL_WasInit(0), 0u);
}

TEST(HostInit, SoundDeviceThatCannotOpenLeavesTheRunWithoutSound)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    int rc = host_open("t", 1, 0, 0, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(err.rfind("warning: no sound: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err; // that one line only
    EXPECT_EQ(host_audio_device, 0u);
    EXPECT_EQ(host_audio_stream, nullptr);
    stereo_frame f[2000] = {};
    host_queue_audio(f, 2000); // no device: nothing happens
    EXPECT_EQ(host_audio_started, 0);
    input_state in = {};
    EXPECT_EQ(host_output_frame(nullptr, &in), 1);
    host_close();
}

// --- under SDL's dummy video driver ---

class HostWindowDummy : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The dummy driver's window never has the focus, and SDL ignores controllers while no
        // window of the program has it.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        ASSERT_EQ(host_open("Tessaroc Gatewardens", 1, 0, 0, nullptr), 0);
        ASSERT_NE(host_window, nullptr);
    }
    void TearDown() override
    {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        host_close();
        EXPECT_EQ(host_window, nullptr);
        EXPECT_EQ(host_gamepads[0], nullptr);
        EXPECT_EQ(host_gamepads[1], nullptr);
    }

    void push_key(SDL_Keycode sym)
    {
        SDL_Event ev = {};
        ev.type = SDL_KEYDOWN;
        ev.key.state = SDL_PRESSED;
        ev.key.keysym.sym = sym;
        ev.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }

    // Attaches a virtual controller with every button and axis; returns its device index.
    int attach_pad(const char* name)
    {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        d.name = name;
        return SDL_JoystickAttachVirtualEx(&d);
    }

    int detach_pad(SDL_GameController* pad)
    {
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        for (int i = 0; i < SDL_NumJoysticks(); i++)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                return SDL_JoystickDetachVirtual(i);
        return -1;
    }

    // One frame of polling with a null frame; returns what the gamepad notices printed.
    std::string poll_frame(input_state* in)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(host_present_and_poll(nullptr, in), 1);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(HostWindowDummy, WindowHasTheTitleAndTheSizeOfTheScale)
{
    EXPECT_STREQ(SDL_GetWindowTitle(host_window), "Tessaroc Gatewardens");
    int w = 0, h = 0;
    SDL_GetWindowSize(host_window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 224);
    EXPECT_EQ(host_fullscreen, 0);
    EXPECT_NE(host_audio_device, 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(host_audio_device), SDL_AUDIO_PAUSED);
}

TEST_F(HostWindowDummy, SoftwareRendererStandsInWhenNoAcceleratedOneExists)
{
    // SDL's dummy video driver has no accelerated renderer, only the software one.
    ASSERT_NE(host_renderer, nullptr);
    ASSERT_NE(host_texture, nullptr);
    uint32_t frame[320 * 224] = {};
    input_state in = {};
    EXPECT_EQ(host_present_and_poll(frame, &in), 1);
}

TEST_F(HostWindowDummy, QuitAndEscapeReturnAtOnceLeavingEverythingUntouched)
{
    for (int escape = 0; escape < 2; escape++) {
        if (escape) {
            push_key(SDLK_ESCAPE);
        } else {
            SDL_Event ev = {};
            ev.type = SDL_QUIT;
            ASSERT_EQ(SDL_PushEvent(&ev), 1);
        }
        input_state in = caller_record();
        uint64_t deadline = host_next_frame_deadline;
        std::vector<uint32_t> frame(SCREEN_WIDTH * SCREEN_HEIGHT, 0xFFFF0000u);
        EXPECT_EQ(host_present_and_poll(frame.data(), &in), 0);
        EXPECT_TRUE(same_input(in, caller_record()));
        EXPECT_EQ(host_next_frame_deadline, deadline);
        EXPECT_EQ(host_output_frame(nullptr, &in), 1); // the queue is empty again
    }
}

TEST_F(HostWindowDummy, F11FlipsFullscreenOnEveryKeyDown)
{
    input_state in = {};
    push_key(SDLK_F11);
    EXPECT_EQ(host_present_and_poll(nullptr, &in), 1);
    EXPECT_EQ(host_fullscreen, 1);
    EXPECT_TRUE(SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    push_key(SDLK_F11);
    push_key(SDLK_F11);
    push_key(SDLK_F11);
    EXPECT_EQ(host_present_and_poll(nullptr, &in), 1);
    EXPECT_EQ(host_fullscreen, 0);
    EXPECT_FALSE(SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN);
}

// A run started fullscreen has no windowed size of its own: F11 brings the --scale window back,
// and the next F11 goes fullscreen again.
TEST(HostWindowFullscreen, F11TogglesBetweenFullscreenAndTheScaleWindowBothWays)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(host_open("t", 2, 1, 0, nullptr), 0);
    EXPECT_TRUE(SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    input_state in = {};
    for (int round = 0; round < 2; round++) {
        SDL_Event ev = {};
        ev.type = SDL_KEYDOWN;
        ev.key.state = SDL_PRESSED;
        ev.key.keysym.sym = SDLK_F11;
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
        EXPECT_EQ(host_present_and_poll(nullptr, &in), 1);
        EXPECT_EQ(host_fullscreen, 0);
        EXPECT_FALSE(SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN);
        int w = 0, h = 0;
        SDL_GetWindowSize(host_window, &w, &h);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 448);
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
        EXPECT_EQ(host_present_and_poll(nullptr, &in), 1);
        EXPECT_EQ(host_fullscreen, 1);
        EXPECT_TRUE(SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_GetWindowSize(host_window, &w, &h);
        EXPECT_EQ(w, 1024);
        EXPECT_EQ(h, 768);
    }
    host_close();
}

TEST_F(HostWindowDummy, EachCallPacesOneFramePeriodOn)
{
    uint64_t freq = SDL_GetPerformanceFrequency();
    input_state in = {};
    host_next_frame_deadline = SDL_GetPerformanceCounter();
    uint64_t start = host_next_frame_deadline;
    EXPECT_EQ(host_present_and_poll(nullptr, &in), 1);
    EXPECT_EQ(host_next_frame_deadline, start + host_frame_period(freq));
    EXPECT_EQ(host_present_and_poll(nullptr, &in), 1);
    EXPECT_EQ(host_next_frame_deadline, start + 2 * host_frame_period(freq));
    // Having slept, the call returns no earlier than a millisecond before the deadline.
    EXPECT_GE(SDL_GetPerformanceCounter() + freq / 1000, host_next_frame_deadline);
}

TEST_F(HostWindowDummy, ControllersTakeSlotsInArrivalOrder)
{
    input_state in = {};
    ASSERT_GE(attach_pad("Pad One"), 0);
    EXPECT_EQ(poll_frame(&in), "gamepad: Pad One is player 1\n");
    ASSERT_GE(attach_pad("Pad Two"), 0);
    EXPECT_EQ(poll_frame(&in), "gamepad: Pad Two is player 2\n");
    ASSERT_GE(attach_pad("Pad Three"), 0);
    EXPECT_EQ(poll_frame(&in), ""); // both slots taken: ignored
    EXPECT_STREQ(SDL_GameControllerName(host_gamepads[0]), "Pad One");
    EXPECT_STREQ(SDL_GameControllerName(host_gamepads[1]), "Pad Two");

    // Player 1 leaves: slot 0 is free and the next arrival is player 1 again.
    ASSERT_EQ(detach_pad(host_gamepads[0]), 0);
    EXPECT_EQ(poll_frame(&in), "");
    EXPECT_EQ(host_gamepads[0], nullptr);
    EXPECT_STREQ(SDL_GameControllerName(host_gamepads[1]), "Pad Two");
    ASSERT_GE(attach_pad("Pad Four"), 0);
    EXPECT_EQ(poll_frame(&in), "gamepad: Pad Four is player 1\n");
    ASSERT_EQ(detach_pad(host_gamepads[1]), 0);
    EXPECT_EQ(poll_frame(&in), "");
    EXPECT_EQ(host_gamepads[1], nullptr);
    EXPECT_STREQ(SDL_GameControllerName(host_gamepads[0]), "Pad Four");
}

struct pad_case {
    const char* what;
    int axis;      // -1: none
    int16_t axis_value;
    int button;    // -1: none
    int field;     // 0 joystick, 1 start, 2 coin, 3 select, -1 nothing
    uint8_t value;
};

TEST_F(HostWindowDummy, ControllerButtonsAndSticksReachThePlayersBytes)
{
    const pad_case cases[] = {
        {"dpad up", -1, 0, SDL_CONTROLLER_BUTTON_DPAD_UP, 0, INPUT_UP},
        {"dpad down", -1, 0, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, INPUT_DOWN},
        {"dpad left", -1, 0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, INPUT_LEFT},
        {"dpad right", -1, 0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, INPUT_RIGHT},
        {"stick up -12000", SDL_CONTROLLER_AXIS_LEFTY, -12000, -1, -1, 0},
        {"stick up -12001", SDL_CONTROLLER_AXIS_LEFTY, -12001, -1, 0, INPUT_UP},
        {"stick down 12000", SDL_CONTROLLER_AXIS_LEFTY, 12000, -1, -1, 0},
        {"stick down 12001", SDL_CONTROLLER_AXIS_LEFTY, 12001, -1, 0, INPUT_DOWN},
        {"stick left -12001", SDL_CONTROLLER_AXIS_LEFTX, -12001, -1, 0, INPUT_LEFT},
        {"stick right 12000", SDL_CONTROLLER_AXIS_LEFTX, 12000, -1, -1, 0},
        {"stick right 32767", SDL_CONTROLLER_AXIS_LEFTX, 32767, -1, 0, INPUT_RIGHT},
        {"right stick", SDL_CONTROLLER_AXIS_RIGHTX, 32767, -1, -1, 0},
        {"A", -1, 0, SDL_CONTROLLER_BUTTON_A, 0, INPUT_A},
        {"B", -1, 0, SDL_CONTROLLER_BUTTON_B, 0, INPUT_B},
        {"X", -1, 0, SDL_CONTROLLER_BUTTON_X, 0, INPUT_C},
        {"Y", -1, 0, SDL_CONTROLLER_BUTTON_Y, 0, INPUT_D},
        {"start", -1, 0, SDL_CONTROLLER_BUTTON_START, 1, 1},
        {"back", -1, 0, SDL_CONTROLLER_BUTTON_BACK, 2, 1},
        {"left shoulder", -1, 0, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 3, 1},
        {"right shoulder", -1, 0, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1, 0},
        {"guide", -1, 0, SDL_CONTROLLER_BUTTON_GUIDE, -1, 0},
    };
    input_state in = {};
    ASSERT_GE(attach_pad("One"), 0);
    ASSERT_GE(attach_pad("Two"), 0);
    poll_frame(&in);
    ASSERT_NE(host_gamepads[0], nullptr);
    ASSERT_NE(host_gamepads[1], nullptr);
    for (int player = 0; player < 2; player++) {
        SDL_Joystick* js = SDL_GameControllerGetJoystick(host_gamepads[player]);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (player ? " on player 2" : " on player 1"));
            if (c.axis >= 0)
                SDL_JoystickSetVirtualAxis(js, c.axis, c.axis_value);
            if (c.button >= 0)
                SDL_JoystickSetVirtualButton(js, c.button, 1);
            input_state got = {};
            poll_frame(&got);
            static uint8_t input_state::*const fields[2][4] = {
                {&input_state::p1, &input_state::start1, &input_state::coin1, &input_state::select1},
                {&input_state::p2, &input_state::start2, &input_state::coin2, &input_state::select2},
            };
            input_state want = {};
            if (c.field >= 0)
                want.*fields[player][c.field] = c.value;
            EXPECT_TRUE(same_input(got, want)) << "p1 " << (int)got.p1 << " p2 " << (int)got.p2 << " s1 " << (int)got.start1;
            if (c.axis >= 0)
                SDL_JoystickSetVirtualAxis(js, c.axis, 0);
            if (c.button >= 0)
                SDL_JoystickSetVirtualButton(js, c.button, 0);
        }
    }
}

TEST_F(HostWindowDummy, ControllerAddsToWhatTheCallerAndKeyboardSet)
{
    input_state in = {};
    ASSERT_GE(attach_pad("One"), 0);
    poll_frame(&in);
    ASSERT_NE(host_gamepads[0], nullptr);
    SDL_Joystick* js = SDL_GameControllerGetJoystick(host_gamepads[0]);
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, 1);
    input_state got = {};
    got.p1 = INPUT_RIGHT; // as a key would have set it
    got.p2 = 0x11;
    poll_frame(&got);
    EXPECT_EQ(got.p1, INPUT_RIGHT | INPUT_A);
    EXPECT_EQ(got.start1, 1); // START held while key 1 is up still gives 1
    EXPECT_EQ(got.p2, 0x11);
    uint8_t joystick = 0x80, start = 1, coin = 0, select = 0;
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_START, 0);
    poll_frame(&in);
    host_read_gamepad(host_gamepads[0], &joystick, &start, &coin, &select);
    EXPECT_EQ(joystick, 0x80 | INPUT_A);
    EXPECT_EQ(start, 1); // key 1 held, START released
}

// --- a windowed run under a virtual X server ---

// Runs the X11 tests (window_x11_test.cpp, their own program) under xvfb-run with SDL's X11 driver.
TEST(HostWindowXvfb, WindowedRunUnderAVirtualXServer)
{
    int status = 0;
    // -noreset keeps the server up between the tests' connections. Leak checking is off in
    // there: the GL driver and D-Bus below SDL's X11 path keep allocations of their own.
    std::string out = run_output("env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "
                                 "LSAN_OPTIONS=detect_leaks=0 "
                                 "xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' "
                                 HOST_X11_TESTS " 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 6 tests."), std::string::npos) << out;
}

} // namespace
