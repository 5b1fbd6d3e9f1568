// The window under a real X server (xvfb-run gives a virtual one; host_window_test starts this
// program under it): the title and the picture as the X server holds them, and key presses sent
// as X events reaching the input record through SDL's keyboard state.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "host/host.h"
#include "host/host_internal.h"
#include "startup/runtime.h"

extern char** environ;

namespace {

class HostWindowX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        if (host_window)
            host_close();
        if (display)
            XCloseDisplay(display);
    }

    void open(int fullscreen = 0)
    {
        ASSERT_EQ(host_open("Tessaroc Gatewardens", 2, fullscreen, 0, nullptr), 0);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(host_window, &info));
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        window = info.info.x11.window;
        // Let the window be mapped before it is drawn on.
        input_state in = {};
        for (int i = 0; i < 10; i++)
            host_output_frame(nullptr, &in);
    }

    void send_key(KeySym sym, bool press)
    {
        XKeyEvent ev = {};
        ev.type = press ? KeyPress : KeyRelease;
        ev.display = display;
        ev.window = window;
        ev.root = DefaultRootWindow(display);
        ev.same_screen = True;
        ev.keycode = XKeysymToKeycode(display, sym);
        XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, (XEvent*)&ev);
        XFlush(display);
    }

    // Polls frames until the record satisfies want, at most 100 frames.
    template <class F> bool poll_until(F want, input_state* in)
    {
        for (int i = 0; i < 100; i++) {
            *in = {};
            if (host_output_frame(nullptr, in) != 1)
                return false;
            if (want(*in))
                return true;
        }
        return false;
    }

    uint32_t window_pixel(int x, int y)
    {
        XImage* img = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img)
            return 0xDEADBEEF;
        uint32_t p = (uint32_t)XGetPixel(img, 0, 0) & 0xFFFFFF;
        XDestroyImage(img);
        return p;
    }

    std::vector<uint32_t> quartered_frame()
    {
        std::vector<uint32_t> frame(SCREEN_WIDTH * SCREEN_HEIGHT);
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = 0; x < SCREEN_WIDTH; x++)
                frame[y * SCREEN_WIDTH + x] =
                    x < 160 ? (y < 112 ? 0xFFFF0000u : 0xFFFFFF00u) : (y < 112 ? 0xFF00FF00u : 0xFF0000FFu);
        return frame;
    }

    // Presents frames until the X window has the given size, at most 100 frames.
    bool present_until_size(const uint32_t* frame, int w, int h)
    {
        XWindowAttributes attr = {};
        for (int i = 0; i < 100; i++) {
            input_state in = {};
            if (host_output_frame(frame, &in) != 1)
                return false;
            XSync(display, False);
            if (XGetWindowAttributes(display, window, &attr) && attr.width == w &&
                attr.height == h)
                return true;
        }
        ADD_FAILURE() << "the window stayed " << attr.width << "x" << attr.height << ", not "
                      << w << "x" << h;
        return false;
    }

    // The quartered picture over the whole 1280 x 1024 screen: 1280 x 960 at y = 32, with a
    // black band above and below it.
    void expect_letterboxed_on_the_screen(const uint32_t* frame)
    {
        ASSERT_EQ(DisplayWidth(display, DefaultScreen(display)), 1280);
        ASSERT_EQ(DisplayHeight(display, DefaultScreen(display)), 1024);
        ASSERT_TRUE(present_until_size(frame, 1280, 1024));
        XWindowAttributes attr = {};
        ASSERT_TRUE(XGetWindowAttributes(display, window, &attr));
        Window child;
        int x = -1, y = -1;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        input_state in = {};
        ASSERT_EQ(host_output_frame(frame, &in), 1);
        XSync(display, False);
        struct { int x, y; uint32_t want; } points[] = {
            {640, 10, 0x000000u},   {640, 30, 0x000000u},   {4, 34, 0xFF0000u},
            {1275, 34, 0x00FF00u},  {4, 989, 0xFFFF00u},    {1275, 989, 0x0000FFu},
            {640, 994, 0x000000u},  {640, 1015, 0x000000u}, {636, 510, 0xFF0000u},
            {643, 515, 0x0000FFu},
        };
        for (const auto& p : points)
            EXPECT_EQ(window_pixel(p.x, p.y), p.want) << "at " << p.x << "," << p.y;
    }

    Display* display = nullptr;
    Window window = 0;
};

// The top-level window with the given title, or 0.
Window find_window(Display* display, const char* title)
{
    Window root_return, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &n))
        return 0;
    for (unsigned int i = 0; i < n && !found; i++) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (strcmp(name, title) == 0)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

TEST_F(HostWindowX11, WindowShowsTheTitleAndTheScaledPicture)
{
    open();
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(display, window, &name));
    EXPECT_STREQ(name, "Tessaroc Gatewardens");
    XFree(name);
    XWindowAttributes attr;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attr));
    EXPECT_EQ(attr.width, 640);
    EXPECT_EQ(attr.height, 448);

    auto frame = quartered_frame();
    input_state in = {};
    ASSERT_EQ(host_output_frame(frame.data(), &in), 1);
    XSync(display, False);
    EXPECT_EQ(window_pixel(20, 20), 0xFF0000u);
    EXPECT_EQ(window_pixel(620, 20), 0x00FF00u);
    EXPECT_EQ(window_pixel(20, 430), 0xFFFF00u);
    EXPECT_EQ(window_pixel(620, 430), 0x0000FFu);
}

TEST_F(HostWindowX11, KeyPressesReachTheInputRecordAndEscapeQuits)
{
    open();
    input_state in = {};
    send_key(XK_z, true);
    send_key(XK_1, true);
    send_key(XK_Up, true);
    EXPECT_TRUE(poll_until([](const input_state& s) { return s.p1 == (INPUT_A | INPUT_UP) &&
                                                             s.start1 == 1; }, &in))
        << "p1 " << (int)in.p1 << " start1 " << (int)in.start1;
    send_key(XK_z, false);
    send_key(XK_1, false);
    send_key(XK_Up, false);
    send_key(XK_5, true);
    EXPECT_TRUE(poll_until([](const input_state& s) { return s.p1 == 0 && s.start1 == 0 &&
                                                             s.coin1 == 1; }, &in));
    send_key(XK_5, false);
    send_key(XK_Escape, true);
    bool quit = false;
    for (int i = 0; i < 100 && !quit; i++) {
        input_state q = {};
        quit = host_output_frame(nullptr, &q) == 0;
    }
    EXPECT_TRUE(quit);
}

TEST_F(HostWindowX11, FullscreenPlacementLetterboxesTo4By3)
{
    open();
    // Without a window manager the X server grants a resize at once, while a switch to
    // fullscreen would need one; so the window is given a wide shape and the fullscreen
    // placement is switched on directly.
    SDL_SetWindowSize(host_window, 800, 400);
    XSync(display, False);
    auto frame = quartered_frame();
    input_state in = {};
    XWindowAttributes attr = {};
    for (int i = 0; i < 50 && attr.width != 800; i++) {
        ASSERT_EQ(host_output_frame(frame.data(), &in), 1);
        XGetWindowAttributes(display, window, &attr);
    }
    ASSERT_EQ(attr.width, 800);
    ASSERT_EQ(attr.height, 400);
    ASSERT_EQ(host_output_frame(frame.data(), &in), 1);
    XSync(display, False);
    EXPECT_EQ(window_pixel(10, 10), 0xFF0000u); // in a window the picture is stretched over all
    EXPECT_EQ(window_pixel(790, 390), 0x0000FFu);

    host_fullscreen = 1; // 800 x 400 gives 533 x 400 at x = 133
    ASSERT_EQ(host_output_frame(frame.data(), &in), 1);
    XSync(display, False);
    EXPECT_EQ(window_pixel(10, 10), 0x000000u);
    EXPECT_EQ(window_pixel(130, 200), 0x000000u);
    EXPECT_EQ(window_pixel(136, 10), 0xFF0000u);
    EXPECT_EQ(window_pixel(663, 390), 0x0000FFu);
    EXPECT_EQ(window_pixel(668, 390), 0x000000u);
    EXPECT_EQ(window_pixel(790, 200), 0x000000u);
    host_fullscreen = 0;
}

// With no window manager to resize it, a window asked to be fullscreen keeps the size it was
// made with, while SDL draws for the whole display: the window must already cover the display,
// whether it starts fullscreen or F11 makes it so, and the picture shows whole, letterboxed.
TEST_F(HostWindowX11, FullscreenAtStartCoversTheScreenWithTheWholePicture)
{
    open(1);
    auto frame = quartered_frame();
    expect_letterboxed_on_the_screen(frame.data());
}

TEST_F(HostWindowX11, F11CoversTheScreenAndGivesTheScaleWindowBack)
{
    open();
    auto frame = quartered_frame();
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        send_key(XK_F11, true);
        send_key(XK_F11, false);
        expect_letterboxed_on_the_screen(frame.data());
        EXPECT_EQ(host_fullscreen, 1);
        send_key(XK_F11, true);
        send_key(XK_F11, false);
        ASSERT_TRUE(present_until_size(frame.data(), 640, 448));
        EXPECT_EQ(host_fullscreen, 0);
        input_state in = {};
        ASSERT_EQ(host_output_frame(frame.data(), &in), 1);
        XSync(display, False);
        EXPECT_EQ(window_pixel(2, 2), 0xFF0000u); // stretched over the whole window again
        EXPECT_EQ(window_pixel(637, 2), 0x00FF00u);
        EXPECT_EQ(window_pixel(2, 445), 0xFFFF00u);
        EXPECT_EQ(window_pixel(637, 445), 0x0000FFu);
    }
}

// The demo program in a window of its own: it opens with the game's title and runs until Escape,
// which ends it with status 0.
// Escape is sent again now and then, each time to the window that has the demo's title then:
// SDL may replace the program's first X window while it sets up the renderer, and a press may
// reach a window just closed, which X reports as an error that must not end the test.
static int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

TEST_F(HostWindowX11, ProgramRunsInItsWindowUntilEscapeEndsItWithStatusZero)
{
    const char* argv[] = {HOST_DEMO_PATH, "--rom-path", HOST_DEMO_ROM_DIR, "--scale", "1",
                          "--mute", nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, HOST_DEMO_PATH, nullptr, nullptr, (char* const*)argv, environ), 0);
    Window demo = 0;
    for (int i = 0; i < 200 && !demo; i++) { // up to 10 s for the program to start
        usleep(50 * 1000);
        demo = find_window(display, "Quillon Demo");
    }
    int status = 0;
    if (!demo) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "no window titled Quillon Demo";
    }
    window = demo;
    XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    usleep(300 * 1000); // let it present some frames first
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program ended by itself";
    // Escape again now and then, in case the first press came before the window listened.
    int waited = 0;
    for (int i = 0; i < 200 && waited == 0; i++) {
        if (i % 10 == 0) {
            if (Window current = find_window(display, "Quillon Demo"))
                window = current;
            send_key(XK_Escape, true);
            send_key(XK_Escape, false);
        }
        usleep(50 * 1000);
        waited = waitpid(pid, &status, WNOHANG);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (waited == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "Escape did not end the run";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace
