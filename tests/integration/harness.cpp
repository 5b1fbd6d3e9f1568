// Child-process runs of the test game and readers for what it writes.
#include "harness.h"

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#ifndef INTEG_DIR
#error "INTEG_DIR must name the build directory of the integration tests"
#endif

// Tests name a program and get back how the game ended, what it wrote to stderr and the files it
// left, decoded into plain structures. Each run goes down through integ_run_game, which builds the
// command line and environment, to integ_run_command, which forks and collects stderr. On the way
// back, integ_read_png turns a screenshot into pixels, and integ_hex reads numbers from it by the
// colour at the centre of each cell. File readers answer 0 or -1 and leave the judgement to the
// test.
std::string integ_roms(const char* program)
{
    return std::string(INTEG_DIR) + "/roms/" + program;
}

// Must be called while a test is running, since the name comes from that test. Every call empties
// the directory, so a second call in one test, also through integ_run_shot_game, deletes the files
// of the first.
std::string integ_out_dir(void)
{
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = std::string(INTEG_DIR) + "/out/" + t->test_suite_name() + "." + t->name();
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot make " << dir;
    return dir;
}

// The process number keeps parallel processes of one suite from wiping each other's files.
std::string integ_suite_dir(const char* suite)
{
    std::string dir = std::string(INTEG_DIR) + "/out/" + suite + "." + std::to_string(getpid());
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot make " << dir;
    return dir;
}

// Only stderr is captured; stdout stays that of the test process. argv needs at least the program
// name, which is looked up in PATH when it has no slash. A status of -1 means the pipe could not
// be made.
run_result integ_run_command(const std::vector<std::string>& argv,
                             const std::vector<std::string>& env)
{
    run_result r = {-1, ""};
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        // putenv keeps the pointer it is given, hence the copies. This happens in the child, so
        // the test's own environment stays as it was, and of two entries with one name the later
        // wins.
        for (const std::string& e : env)
            putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(strdup(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp failed. The message goes through the pipe into stderr_text, and
        // _exit leaves without running the exit handlers copied from the test process.
        fprintf(stderr, "cannot run %s\n", args[0]);
        _exit(127);
    }
    // The parent must give up its write end, or the read below would never see the end of the
    // stream.
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    // Reading to the end comes before waitpid: a child that fills the pipe would otherwise block
    // while the parent waits for it. A read interrupted by a signal is tried again.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            r.stderr_text.append(buf, (size_t)n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 11, for instance, gives 139.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

run_result integ_run(const char* program, const std::vector<std::string>& args, bool faked,
                     const std::vector<std::string>& env)
{
    return integ_run_game("integ_quillon", program, args, faked, env);
}

run_result integ_run_game(const char* game, const char* program,
                          const std::vector<std::string>& args, bool faked,
                          const std::vector<std::string>& env)
{
    std::vector<std::string> argv;
    std::vector<std::string> environment = env;
    // Comes after the caller's entries, so it overrides a TZ among them. It also makes faketime
    // read the date below as UTC.
    environment.push_back("TZ=UTC");
    if (faked) {
        argv = {"faketime", "-f", "2026-12-17 19:45:08"};
        // The monotonic clock keeps running, so that waits and timing measured with it still
        // progress under the frozen date.
        environment.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
        // Under the sanitizer build the preloaded library comes before the sanitizer runtime.
        const char* asan = getenv("ASAN_OPTIONS");
        // This entry replaces the inherited variable, so the old options are joined in front:
        // "a=1" becomes "a=1:verify_asan_link_order=0", and an unset or empty one gives the new
        // option alone.
        environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                              (asan && *asan ? ":" : "") + "verify_asan_link_order=0");
    }
    argv.push_back(std::string(INTEG_DIR) + "/" + game);
    argv.push_back("--rom-path");
    argv.push_back(integ_roms(program));
    argv.insert(argv.end(), args.begin(), args.end());
    return integ_run_command(argv, environment);
}

run_result integ_ffprobe_video(const std::string& video, const std::string& entries)
{
    // ffprobe prints to stdout, but integ_run_command captures stderr, hence the redirection. The
    // video path stands in single quotes and must not contain one.
    return integ_run_command({"sh", "-c",
                              "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=" + entries + " -of csv=p=0 '" + video + "' 1>&2"});
}

shot_run integ_run_shot_game(const char* game, const char* program, int frames, bool faked)
{
    // Frames count from 0, so 5 frames give "4:<dir>/f4.png". The directory is fresh, so a picture
    // from an earlier run cannot be taken for this one's.
    std::string png = integ_out_dir() + "/f" + std::to_string(frames - 1) + ".png";
    shot_run s;
    s.run = integ_run_game(game, program,
                           {"--headless", "--frames", std::to_string(frames), "--screenshot",
                            std::to_string(frames - 1) + ":" + png},
                           faked);
    s.shot_status = integ_read_png(png, &s.shot);
    return s;
}

shot_run integ_run_shot(const char* program, int frames, bool faked)
{
    return integ_run_shot_game("integ_quillon", program, frames, faked);
}

int integ_read_file(const std::string& path, std::string* out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    out->clear();
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out->append(buf, n);
    fclose(f);
    return 0;
}

int integ_write_file(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "w");
    if (!f)
        return -1;
    size_t written = fwrite(text.data(), 1, text.size(), f);
    // fclose runs whatever was written, and its result counts because buffered data may fail to
    // reach the disk only then.
    return fclose(f) == 0 && written == text.size() ? 0 : -1;
}

static uint32_t be32(const unsigned char* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Reads 8-bit RGB PNG files without interlace, of any filter: enough for our screenshots.
int integ_read_png(const std::string& path, picture* out)
{
    std::string file;
    if (integ_read_file(path, &file) != 0 || file.size() < 8 ||
        memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) != 0)
        return -1;
    const unsigned char* d = (const unsigned char*)file.data();
    size_t pos = 8;
    std::string idat;
    int width = 0, height = 0;
    // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, which is not checked
    // here. The 13-byte header chunk at 8 thus puts the next one at 33.
    while (pos + 12 <= file.size()) {
        uint32_t len = be32(d + pos);
        if (pos + 12 + len > file.size())
            return -1;
        const unsigned char* type = d + pos + 4;
        const unsigned char* body = d + pos + 8;
        if (memcmp(type, "IHDR", 4) == 0) {
            width = (int)be32(body);
            height = (int)be32(body + 4);
            if (body[8] != 8 || body[9] != 2 || body[12] != 0)
                return -1;
        } else if (memcmp(type, "IDAT", 4) == 0) {
            // The IDAT bodies are pieces of one zlib stream and can be inflated only when joined.
            idat.append((const char*)body, len);
        }
        pos += 12 + len;
    }
    // Each line starts with its filter byte: a width of 320 gives 961 bytes.
    size_t stride = 3 * (size_t)width + 1;
    std::vector<unsigned char> raw(stride * (size_t)height);
    uLongf raw_size = raw.size();
    if (width <= 0 || height <= 0 ||
        uncompress(raw.data(), &raw_size, (const Bytef*)idat.data(), idat.size()) != Z_OK ||
        raw_size != raw.size())
        return -1;
    // The row above the first counts as zeros for the filters.
    std::vector<unsigned char> prev(3 * (size_t)width, 0);
    out->width = width;
    out->height = height;
    out->pixels.assign((size_t)width * height, 0);
    for (int y = 0; y < height; y++) {
        unsigned char* line = raw.data() + stride * y;
        unsigned char* row = line + 1;
        for (int i = 0; i < 3 * width; i++) {
            // The neighbours left, above and above left, three bytes apart because a pixel has
            // three. They must be decoded values, so the row is undone in place from left to
            // right.
            int a = i >= 3 ? row[i - 3] : 0, b = prev[i], c = i >= 3 ? prev[i - 3] : 0;
            int pred = 0;
            switch (line[0]) {
            case 0: pred = 0; break;
            case 1: pred = a; break;
            case 2: pred = b; break;
            case 3: pred = (a + b) / 2; break;
            case 4: {
                // Paeth takes the neighbour nearest to a + b - c, with ties going to a, then b.
                // For a=10, b=20, c=12 the estimate is 18, the distances are 8, 2 and 6, and b is
                // chosen.
                int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
                pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                break;
            }
            // The picture already has its size and earlier rows by now, so callers must go by the
            // return value.
            default: return -1;
            }
            // The sum wraps at 256, as the format demands: 250 + 10 gives 4.
            row[i] = (unsigned char)(row[i] + pred);
        }
        for (int x = 0; x < width; x++)
            out->pixels[(size_t)y * width + x] = 0xFF000000u | (uint32_t)row[3 * x] << 16 |
                                                 (uint32_t)row[3 * x + 1] << 8 | row[3 * x + 2];
        memcpy(prev.data(), row, prev.size());
    }
    return 0;
}

static uint32_t le32(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

int integ_read_wav(const std::string& path, wav_sound* out)
{
    std::string file;
    if (integ_read_file(path, &file) != 0 || file.size() < 44)
        return -1;
    const unsigned char* d = (const unsigned char*)file.data();
    // Accepts just the plain layout with the data chunk at byte 36; a file with other chunks
    // before it gives -1.
    if (memcmp(d, "RIFF", 4) != 0 || memcmp(d + 8, "WAVEfmt ", 8) != 0 ||
        memcmp(d + 36, "data", 4) != 0)
        return -1;
    out->riff_size = le32(d + 4);
    out->channels = d[22] | d[23] << 8;
    out->rate = (int)le32(d + 24);
    out->bits = d[34] | d[35] << 8;
    out->data_size = le32(d + 40);
    // Counted from the file's length and not from data_size, so a test can compare the two.
    // Samples are taken as 16-bit whatever bits says.
    size_t n = (file.size() - 44) / 2;
    out->samples.resize(n);
    for (size_t i = 0; i < n; i++)
        out->samples[i] = (int16_t)(d[44 + 2 * i] | d[45 + 2 * i] << 8);
    return 0;
}

uint32_t integ_colour(uint16_t w)
{
    // Bit 15 clears the lowest bit of all three channels. Each channel has six bits: four from its
    // nibble, one from bits 14 to 12, and this one. 0x0F00 gives red 61 and green and blue 1,
    // scaled to 0xFFF60404.
    unsigned n = (w & 0x8000) ? 0 : 1;
    unsigned r = ((w >> 8) & 0xF) << 2 | ((w >> 14) & 1) << 1 | n;
    unsigned g = ((w >> 4) & 0xF) << 2 | ((w >> 13) & 1) << 1 | n;
    unsigned b = (w & 0xF) << 2 | ((w >> 12) & 1) << 1 | n;
    return 0xFF000000u | (r * 255 / 63) << 16 | (g * 255 / 63) << 8 | (b * 255 / 63);
}

uint32_t integ_pixel(const picture& p, int x, int y)
{
    // 0 has no alpha, so it never equals a colour from integ_colour, and a cell outside the
    // picture reads as no digit.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return 0;
    return p.pixels[(size_t)y * p.width + x];
}

int integ_digit(const picture& p, int column, int row)
{
    uint32_t c = integ_pixel(p, 8 * column + 4, 8 * (row - 2) + 4);
    for (int d = 0; d < 16; d++) {
        // A digit is known by its colour, not its shape: d stands in the red nibble, so 3 is drawn
        // in 0x03A5. Column 3, row 5 is sampled at pixel (28, 28).
        if (c == integ_colour((uint16_t)(d << 8 | 0x00A5)))
            return d;
    }
    return -1;
}

int64_t integ_hex(const picture& p, int column, int row, int digits)
{
    int64_t v = 0;
    for (int i = 0; i < digits; i++) {
        int d = integ_digit(p, column + i, row);
        if (d < 0)
            return -1;
        // The leftmost digit is the highest: cells 1, 2, 10 give 0x12A. Eight digits stay positive
        // in 64 bits, so no such value is mistaken for -1.
        v = v << 4 | d;
    }
    return v;
}

int integ_count_lines(const std::string& text, const std::string& needle)
{
    int count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // A line counts once however often it holds needle, and a last line without a newline
        // counts too.
        if (text.substr(start, end - start).find(needle) != std::string::npos)
            count++;
        start = end + 1;
    }
    return count;
}
