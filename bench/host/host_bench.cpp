// Host front-end figures: pacing accuracy over 120 windowed frames, the per-frame cost of
// presenting (events, keyboard, texture upload, copy and present, without the pacing sleep),
// the cost of one PNG screenshot, and of handing a frame to the encoder pipe.
// Run it under a virtual X server for a real window: xvfb-run -a ./host_bench
// (with SDL_VIDEODRIVER=dummy it runs without one, but then nothing is drawn).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_internal.h"
#include "host/outfile.h"
#include "startup/runtime.h"

static double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

static std::vector<uint32_t> moving_frame(int i)
{
    std::vector<uint32_t> px(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++)
            px[y * SCREEN_WIDTH + x] = 0xFF000000u | (uint32_t)((x + i) & 0xFF) << 16 |
                                       (uint32_t)((y * 2 + i) & 0xFF) << 8 | (uint32_t)(i & 0xFF);
    return px;
}

static void bench_window(void)
{
    if (host_open("host bench", 2, 0, 0, nullptr) != 0)
        return;
    printf("video driver %s, renderer %s\n", SDL_GetCurrentVideoDriver(),
           host_renderer ? "created" : "none (nothing is drawn)");
    auto frame = moving_frame(0);
    input_state in = {};
    host_output_frame(nullptr, &in); // start the schedule from here, as the frame loop does
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 120; i++) {
        in = {};
        host_output_frame(frame.data(), &in);
    }
    double paced = seconds_since(t0);
    printf("pacing: 120 frames in %.4f s (ideal %.4f s at 59.185606 fps), %.3f fps\n", paced,
           120 / 59.185606, 120 / paced);

    const int n = 600;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++) {
        in = {};
        host_next_frame_deadline = 0; // far behind: the pacing restarts instead of sleeping
        host_present_and_poll(frame.data(), &in);
    }
    printf("present and poll without the sleep: %.1f us a frame (%d frames)\n",
           seconds_since(t0) / n * 1e6, n);
    host_close();
}

static void bench_png(void)
{
    auto frame = moving_frame(3);
    std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") +
                       "/quillon-host-bench.png";
    const int n = 50;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++)
        png_write_file(path.c_str(), frame.data(), SCREEN_WIDTH, SCREEN_HEIGHT);
    printf("png screenshot 320x224: %.2f ms each\n", seconds_since(t0) / n * 1e3);
    remove(path.c_str());
}

static void bench_record(void)
{
    std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") +
                       "/quillon-host-bench.mp4";
    if (host_open("host bench", 1, 0, 1, path.c_str()) != 0)
        return;
    const int n = 300;
    std::vector<std::vector<uint32_t>> frames;
    for (int i = 0; i < 8; i++)
        frames.push_back(moving_frame(i * 16));
    input_state in = {};
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++)
        host_output_frame(frames[i % 8].data(), &in);
    double fed = seconds_since(t0);
    host_close();
    double total = seconds_since(t0);
    printf("record: %d frames fed in %.3f s (%.0f fps), encoder finished after %.3f s\n", n, fed,
           n / fed, total);
    remove(path.c_str());
}

int main(void)
{
    bench_window();
    bench_png();
    bench_record();
    return 0;
}
