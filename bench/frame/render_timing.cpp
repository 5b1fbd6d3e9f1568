// quillon-demo with the renderer timed: every call of video_render_line is timed on its way
// to the real one, and the end of the run prints the time per video frame (all 224 lines of a
// frame together) over the whole run: mean, median and best, and the slowest line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "video/video.h"

// The real renderer, compiled into this program under this name.
void video_render_line_untimed(int line, uint32_t* row);

static std::vector<double> frame_ns; // one entry per frame begun
static double line_worst_ns;

static double now_ns(void) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// What two readings of the clock cost, taken from every line's time.
static double clock_cost_ns(void) {
    double best = 1e9;
    for (int i = 0; i < 1000; i++) {
        double a = now_ns();
        double b = now_ns();
        best = std::min(best, b - a);
    }
    return best;
}

static double clock_cost = -1;

static void report(void) {
    if (frame_ns.empty()) return;
    std::vector<double> sorted = frame_ns;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double t : frame_ns) total += t;
    fprintf(stderr,
            "[render] %zu frames: %.1f us per frame mean, %.1f median, %.1f best, %.1f worst; "
            "slowest line %.1f us\n",
            frame_ns.size(), total / 1000.0 / static_cast<double>(frame_ns.size()),
            sorted[sorted.size() / 2] / 1000.0, sorted.front() / 1000.0, sorted.back() / 1000.0,
            line_worst_ns / 1000.0);
}

void video_render_line(int line, uint32_t* row) {
    if (clock_cost < 0) {
        clock_cost = clock_cost_ns();
        atexit(report);
    }
    if (line == 0) frame_ns.push_back(0);
    double start = now_ns();
    video_render_line_untimed(line, row);
    double ns = std::max(now_ns() - start - clock_cost, 0.0);
    if (!frame_ns.empty()) frame_ns.back() += ns;
    line_worst_ns = std::max(line_worst_ns, ns);
}
