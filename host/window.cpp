// The window, keyboard and game controllers, and frame pacing, over SDL2. Runs only when a window
// is wanted; a headless run never calls into this file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/host.h"
#include "host/host_internal.h"
#include "startup/runtime.h"

// Runs one SDL window, with its sound device and up to two pads, for a caller that hands over
// finished frames. host_init_sdl must succeed first; after that each host_present_and_poll call
// drains events, gathers keyboard and pad input, draws the frame and sleeps until the next one is
// due. The handles and the frame deadline are globals shared by these steps. host_shutdown
// releases whatever exists, so it also serves as the cleanup of a half-finished init.
SDL_Window* host_window = nullptr;
SDL_Renderer* host_renderer = nullptr;
SDL_Texture* host_texture = nullptr;
int host_fullscreen = 0;
SDL_AudioDeviceID host_audio_device = 0;
SDL_AudioStream* host_audio_stream = nullptr;
SDL_AudioSpec host_audio_spec;
int host_audio_started = 0;
// Counted in ticks of SDL's performance counter, not in milliseconds.
uint64_t host_next_frame_deadline = 0;
// The slot decides the player: slot 0 feeds p1 and slot 1 feeds p2. nullptr marks a free slot.
SDL_GameController* host_gamepads[2] = {nullptr, nullptr};

static int host_scale = 1; // the --scale window that F11 comes back to

static const double HOST_FRAME_RATE = 59.185606;
// Axes run from -32768 to 32767, so a direction counts from a little over a third of full travel.
static const int16_t STICK_THRESHOLD = 12000;
// Bytes in one row of the frame: four per pixel, matching the ARGB8888 texture.
enum { FRAME_PITCH = SCREEN_WIDTH * 4 };

// Opens the sound device paused, with a stream that converts our samples to its format.
static void host_open_audio(void)
{
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = 55555;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 1024;
    SDL_AudioSpec obtained;
    SDL_zero(obtained);
    // SDL_OpenAudioDevice returns 0 on failure, so a failed subsystem and a failed open both end
    // in the one test below.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
        host_audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE |
                                                    SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                                    SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (host_audio_device == 0) {
        fprintf(stderr, "warning: no sound: %s\n", SDL_GetError());
        return;
    }
    // The allow flags let the device choose another rate, format or channel count. The stream
    // therefore converts from 55555 Hz 16-bit stereo to what was obtained, not to what was wanted.
    host_audio_spec = obtained;
    host_audio_stream = SDL_NewAudioStream(AUDIO_S16LSB, 2, 55555, obtained.format,
                                           obtained.channels, obtained.freq);
    if (!host_audio_stream) {
        fprintf(stderr, "warning: no sound: %s\n", SDL_GetError());
        // Closing the device here keeps the rule that an open device has a stream.
        SDL_CloseAudioDevice(host_audio_device);
        host_audio_device = 0;
    }
}

// SDL falls back to drivers that show nothing (offscreen, dummy) when no display can be had; a
// window that nobody sees, and that Escape cannot close, is no window. They serve only when
// SDL_VIDEODRIVER names them.
static int host_driver_shows_nothing(const char* driver)
{
    if (!driver || (strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0 &&
                    strcmp(driver, "evdev") != 0))
        return 0;
    const char* asked = getenv("SDL_VIDEODRIVER");
    if (!asked)
        return 1;
    size_t len = strlen(driver);
    // Walks the comma-separated list, comparing whole entries without regard to case. With
    // "x11,dummy" and the driver "dummy", the first entry has length 3 and is skipped, the second
    // has length 5 and matches. The length test stops a longer entry from matching by its
    // beginning.
    for (const char* p = asked; *p;) {
        size_t n = strcspn(p, ",");
        if (n == len && strncasecmp(p, driver, len) == 0)
            return 0;
        p += n;
        if (*p == ',')
            p++;
    }
    return 1;
}

// The window's size at the given scale must fit the display it opens on (when SDL can tell).
static int host_scale_fits(int scale)
{
    SDL_DisplayMode mode;
    // An unknown display size counts as a fit, so a failed query does not prevent the window from
    // opening.
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
        return 1;
    if (SCREEN_WIDTH * scale <= mode.w && SCREEN_HEIGHT * scale <= mode.h)
        return 1;
    fprintf(stderr, "error: --scale %d needs a %dx%d window; the display is %dx%d\n", scale,
            SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale, mode.w, mode.h);
    return 0;
}

// A fullscreen window's own size and place are those of its whole display. SDL takes a desktop
// fullscreen window to cover its display once asked, and draws for that size; under X the window
// manager is what resizes the window, and where none runs the window keeps its own size, so that
// size must already be the display's. False when SDL cannot tell the display's bounds; place is
// then left as it was.
static int host_display_bounds(int display, SDL_Rect* place)
{
    SDL_Rect bounds;
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 ||
        bounds.h <= 0)
        return 0;
    *place = bounds;
    return 1;
}

int host_init_sdl(const char* title, int scale, int fullscreen)
{
    if (scale < 1 || scale > HOST_SCALE_MAX) {
        fprintf(stderr, "error: --scale %d is outside 1 to %d\n", scale, HOST_SCALE_MAX);
        return HOST_OPEN_USAGE;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "error: SDL_Init: %s\n", SDL_GetError());
        return -1;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (host_driver_shows_nothing(driver)) {
        fprintf(stderr, "error: SDL_Init: no display (only the %s video driver started)\n",
                driver);
        SDL_Quit();
        return -1;
    }
    if (!host_scale_fits(scale)) {
        SDL_Quit();
        return HOST_OPEN_USAGE;
    }
    host_fullscreen = fullscreen;
    host_scale = scale;
    SDL_Rect place = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH * scale,
                      SCREEN_HEIGHT * scale};
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (fullscreen) {
        host_display_bounds(0, &place);
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    host_window = SDL_CreateWindow(title, place.x, place.y, place.w, place.h, flags);
    if (!host_window) {
        fprintf(stderr, "error: SDL_CreateWindow: %s\n", SDL_GetError());
        host_shutdown();
        return -1;
    }
    host_renderer = SDL_CreateRenderer(host_window, -1, SDL_RENDERER_ACCELERATED);
    // Without an accelerated driver (no GL, a virtual display) SDL still has its software
    // renderer; without it the window would stay blank.
    if (!host_renderer)
        host_renderer = SDL_CreateRenderer(host_window, -1, 0);
    if (!host_renderer) {
        fprintf(stderr, "error: SDL_CreateRenderer: %s\n", SDL_GetError());
        host_shutdown();
        return -1;
    }
    host_texture = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!host_texture) {
        fprintf(stderr, "error: SDL_CreateTexture: %s\n", SDL_GetError());
        host_shutdown();
        return -1;
    }
    host_next_frame_deadline = SDL_GetPerformanceCounter();
    host_open_audio();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        fprintf(stderr, "warning: no gamepads: %s\n", SDL_GetError());
    return 0;
}

// F11: between the fullscreen picture and the --scale window. On the way in the window first
// takes the display's place, as at a fullscreen start; on the way out it gets the --scale size,
// which a window made fullscreen at start has never had.
static void host_toggle_fullscreen(void)
{
    host_fullscreen = !host_fullscreen;
    if (host_fullscreen) {
        SDL_Rect place;
        if (host_display_bounds(SDL_GetWindowDisplayIndex(host_window), &place)) {
            SDL_SetWindowSize(host_window, place.w, place.h);
            SDL_SetWindowPosition(host_window, place.x, place.y);
        }
        SDL_SetWindowFullscreen(host_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(host_window, 0);
        SDL_SetWindowSize(host_window, SCREEN_WIDTH * host_scale, SCREEN_HEIGHT * host_scale);
        SDL_SetWindowPosition(host_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

// A controller arrives in the first free slot; with both slots taken it is ignored.
static void host_gamepad_added(int device_index)
{
    int slot = !host_gamepads[0] ? 0 : !host_gamepads[1] ? 1 : -1;
    if (slot < 0)
        return;
    // An added event carries a device index, while a removed event carries an instance id; the two
    // are not interchangeable. If the open fails the slot stays null and remains free.
    host_gamepads[slot] = SDL_GameControllerOpen(device_index);
    if (!host_gamepads[slot])
        return;
    const char* name = SDL_GameControllerName(host_gamepads[slot]);
    fprintf(stderr, "gamepad: %s is player %d\n", name ? name : "unknown", slot + 1);
}

// Finds the pad by its joystick instance id; the id of a pad that got no slot matches nothing. The
// other pad is not moved, so player 2 stays player 2 when player 1 unplugs, and the next pad to
// arrive takes the empty slot.
static void host_gamepad_removed(SDL_JoystickID instance)
{
    for (int slot = 0; slot < 2; slot++) {
        SDL_GameController* pad = host_gamepads[slot];
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == instance) {
            SDL_GameControllerClose(pad);
            host_gamepads[slot] = nullptr;
        }
    }
}

// Drains the event queue; 0 when the user asked to quit.
static int host_poll_events(void)
{
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_QUIT:
            // Quitting returns at once and leaves later events in the queue.
            return 0;
        case SDL_KEYDOWN:
            if (ev.key.keysym.sym == SDLK_ESCAPE)
                return 0;
            if (ev.key.keysym.sym == SDLK_F11)
                host_toggle_fullscreen();
            break;
        case SDL_CONTROLLERDEVICEADDED:
            host_gamepad_added(ev.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            host_gamepad_removed(ev.cdevice.which);
            break;
        default:
            break;
        }
    }
    return 1;
}

// Directions and buttons are ORed into p1, so bits already set there survive and the caller must
// clear them between frames. The start, coin, select1, service and test fields are overwritten,
// which is why the keyboard has to be read before the pads.
void host_read_keyboard(const uint8_t* keys, input_state* in)
{
    // Scancodes name key positions, so the layout under the hand is the same on keyboards with
    // other letter arrangements.
    static const struct {
        SDL_Scancode key;
        uint8_t bit;
    } joystick[] = {
        {SDL_SCANCODE_UP, INPUT_UP}, {SDL_SCANCODE_DOWN, INPUT_DOWN},
        {SDL_SCANCODE_LEFT, INPUT_LEFT}, {SDL_SCANCODE_RIGHT, INPUT_RIGHT},
        {SDL_SCANCODE_Z, INPUT_A}, {SDL_SCANCODE_X, INPUT_B},
        {SDL_SCANCODE_C, INPUT_C}, {SDL_SCANCODE_V, INPUT_D},
    };
    for (const auto& j : joystick)
        if (keys[j.key])
            in->p1 |= j.bit;
    in->start1 = keys[SDL_SCANCODE_1] ? 1 : 0;
    in->start2 = keys[SDL_SCANCODE_2] ? 1 : 0;
    in->select1 = keys[SDL_SCANCODE_3] ? 1 : 0;
    in->coin1 = keys[SDL_SCANCODE_5] ? 1 : 0;
    in->coin2 = keys[SDL_SCANCODE_6] ? 1 : 0;
    in->service = keys[SDL_SCANCODE_9] ? 1 : 0;
    in->test = keys[SDL_SCANCODE_F2] ? 1 : 0;
}

// Only adds bits to its four targets, so a pad and the keyboard can drive the same player
// together. A button read gives 0 or 1, which fits the flag fields directly.
void host_read_gamepad(SDL_GameController* pad, uint8_t* joystick, uint8_t* start, uint8_t* coin,
                       uint8_t* select)
{
    int16_t x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    int16_t y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    auto button = [pad](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(pad, b) != 0;
    };
    // SDL's Y axis grows downwards, so y = -20000 means up. D-pad and stick are merged, either one
    // being enough.
    if (button(SDL_CONTROLLER_BUTTON_DPAD_UP) || y < -STICK_THRESHOLD)
        *joystick |= INPUT_UP;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y > STICK_THRESHOLD)
        *joystick |= INPUT_DOWN;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x < -STICK_THRESHOLD)
        *joystick |= INPUT_LEFT;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x > STICK_THRESHOLD)
        *joystick |= INPUT_RIGHT;
    if (button(SDL_CONTROLLER_BUTTON_A))
        *joystick |= INPUT_A;
    if (button(SDL_CONTROLLER_BUTTON_B))
        *joystick |= INPUT_B;
    if (button(SDL_CONTROLLER_BUTTON_X))
        *joystick |= INPUT_C;
    if (button(SDL_CONTROLLER_BUTTON_Y))
        *joystick |= INPUT_D;
    *start |= SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_START);
    *coin |= SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_BACK);
    *select |= SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
}

// Where the picture goes in an output of w by h. Windowed, it fills the whole output; fullscreen,
// it becomes the largest centred 4:3 area. For 1920x1080, dw = 1440 and dh = 1080, placed at x =
// 240.
SDL_Rect host_picture_rect(int w, int h, int fullscreen)
{
    SDL_Rect r = {0, 0, w, h};
    if (fullscreen && w > 0 && h > 0) {
        int dw = 4 * h / 3, dh = h;
        // An output narrower than 4:3 is limited by its width instead: 1080x1920 gives dw = 2560,
        // too wide, so the picture becomes 1080x810 at y = 555.
        if (dw > w) {
            dw = w;
            dh = 3 * w / 4;
        }
        r = {(w - dw) / 2, (h - dh) / 2, dw, dh};
    }
    return r;
}

static void host_present(const uint32_t* frame)
{
    SDL_UpdateTexture(host_texture, nullptr, frame, FRAME_PITCH);
    // Clears the bars that a 4:3 picture leaves uncovered in fullscreen.
    SDL_RenderClear(host_renderer);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(host_renderer, &w, &h) != 0)
        w = h = 0;
    SDL_Rect dst = host_picture_rect(w, h, host_fullscreen);
    SDL_RenderCopy(host_renderer, host_texture, nullptr, &dst);
    SDL_RenderPresent(host_renderer);
}

// Ticks per frame, with the fraction dropped: a counter of 1,000,000,000 ticks per second gives
// 16,896,000, or 16.896 ms.
uint64_t host_frame_period(uint64_t freq)
{
    return (uint64_t)((double)freq / HOST_FRAME_RATE);
}

// Whole milliseconds left until the deadline, rounded down: 16.896 ms gives 16. The lost fraction
// does not build up, because the deadline itself is left alone. The call may also move the
// deadline, so it is not a pure query.
uint64_t host_pace_delay_ms(uint64_t now, uint64_t freq)
{
    if (now < host_next_frame_deadline)
        return (host_next_frame_deadline - now) * 1000 / freq;
    // The subtraction is unsigned and relies on the test above having ruled out an earlier now. Up
    // to a tenth of a second of lateness is kept, and the following frames run without sleep until
    // they catch up; beyond that the schedule restarts from now.
    if (now - host_next_frame_deadline > freq / 10)
        host_next_frame_deadline = now; // too far behind: drop the backlog
    return 0;
}

// Sleeps until the next frame is due; the deadline advances by one period per frame so the rate
// does not drift with the sleep granularity.
static void host_pace(void)
{
    uint64_t freq = SDL_GetPerformanceFrequency();
    // Advanced before the clock is read, so time spent on the frame shortens the sleep.
    host_next_frame_deadline += host_frame_period(freq);
    uint64_t delay = host_pace_delay_ms(SDL_GetPerformanceCounter(), freq);
    if (delay)
        SDL_Delay((Uint32)delay);
}

// Returns 0 when the user quits, with in untouched and nothing drawn, else 1. A null frame skips
// the drawing but still takes its time slot.
int host_present_and_poll(const uint32_t* frame, input_state* in)
{
    if (!host_poll_events())
        return 0;
    // SDL refreshes this array while events are pumped, so the queue must be drained first.
    host_read_keyboard(SDL_GetKeyboardState(nullptr), in);
    if (host_gamepads[0])
        host_read_gamepad(host_gamepads[0], &in->p1, &in->start1, &in->coin1, &in->select1);
    if (host_gamepads[1])
        host_read_gamepad(host_gamepads[1], &in->p2, &in->start2, &in->coin2, &in->select2);
    if (frame)
        host_present(frame);
    host_pace();
    return 1;
}

// Releases in reverse order of dependence: the texture before its renderer, the renderer before
// its window, and SDL itself last.
void host_shutdown(void)
{
    for (int slot = 0; slot < 2; slot++) {
        if (host_gamepads[slot])
            SDL_GameControllerClose(host_gamepads[slot]);
        host_gamepads[slot] = nullptr;
    }
    if (host_audio_stream)
        SDL_FreeAudioStream(host_audio_stream);
    if (host_audio_device)
        SDL_CloseAudioDevice(host_audio_device);
    if (host_texture)
        SDL_DestroyTexture(host_texture);
    if (host_renderer)
        SDL_DestroyRenderer(host_renderer);
    if (host_window)
        SDL_DestroyWindow(host_window);
    SDL_Quit();
    // Cleared handles make a second call find nothing to release.
    host_audio_stream = nullptr;
    host_audio_device = 0;
    host_audio_started = 0;
    host_texture = nullptr;
    host_renderer = nullptr;
    host_window = nullptr;
}
