// The WAV and PNG writers, read back by real readers: ImageMagick and Python's zlib for the PNG
// screenshots, ffprobe for the WAV file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

#include "host/host.h"
#include "host/outfile.h"
#include "host_test_util.h"

// Lets the allocation-failure test see malloc return null under AddressSanitizer too.
extern "C" const char* __asan_default_options()
{
    // By default AddressSanitizer ends the process when an allocation is far too large. Its
    // runtime looks this function up by its C name at start, hence extern "C"; a build without the
    // sanitizer makes no use of it.
    return "allocator_may_return_null=1";
}

namespace {

std::vector<uint32_t> pattern_pixels(int w, int h)
{
    // Pixels are 0xFFRRGGBB. Each channel follows its own formula, so swapped channels, rows or
    // columns change the bytes: x = 2, y = 1 gives red 15, green 3, blue 3, or 0xFF0F0303.
    std::vector<uint32_t> px((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            px[(size_t)y * w + x] = 0xFF000000u | (uint32_t)((x * 7 + y) & 0xFF) << 16 |
                                    (uint32_t)((y * 3) & 0xFF) << 8 | (uint32_t)((x ^ y) & 0xFF);
    return px;
}

// The image data a PNG reader must inflate: filter byte 0, then red, green, blue per pixel.
std::vector<unsigned char> expected_rows(const std::vector<uint32_t>& px, int w, int h)
{
    // A row takes 3 * w + 1 bytes, so a 320 x 224 screen gives 224 * 961 = 215,264. The alpha byte
    // is dropped.
    std::vector<unsigned char> raw;
    for (int y = 0; y < h; y++) {
        raw.push_back(0);
        for (int x = 0; x < w; x++) {
            uint32_t p = px[(size_t)y * w + x];
            raw.push_back((unsigned char)(p >> 16));
            raw.push_back((unsigned char)(p >> 8));
            raw.push_back((unsigned char)p);
        }
    }
    return raw;
}

struct png_report {
    int status;
    std::string text;
    std::vector<unsigned char> raw;
};

png_report check_png(const std::string& dir, const std::string& file)
{
    png_report r;
    std::string raw_path = dir + "/inflated.bin";
    r.text = run_output(std::string("python3 ") + HOST_TEST_DIR "/png_check.py " + sh_quote(file) +
                            " " + sh_quote(raw_path),
                        &r.status);
    r.raw = read_bytes(raw_path);
    return r;
}

std::string block_lines(const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("block ", 0) == 0)
            out += line + "\n";
    return out;
}

// Files of this process grow no larger than the limit; a write past it fails with EFBIG.
void limit_file_size(rlim_t bytes)
{
    struct rlimit limit;
    // The hard limit goes down too and an unprivileged process cannot raise it again, so this is
    // called only in the child processes of EXPECT_EXIT.
    limit.rlim_cur = limit.rlim_max = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    // By default SIGXFSZ kills the process; ignored, it lets the write return an error that the
    // code under test can handle.
    signal(SIGXFSZ, SIG_IGN);
}

class HostPng : public ::testing::Test {
protected:
    // tmp stands before dir because members are initialised in order of declaration and dir reads
    // tmp's path.
    temp_dir tmp;
    std::string dir = tmp.path();
};

TEST_F(HostPng, ScreenshotHasTheFixedSizeAndReadsBackPixelForPixel)
{
    auto px = pattern_pixels(320, 224);
    px[0] = 0xFF123456u;
    px[223 * 320 + 319] = 0xFFFEDCBAu;
    std::string file = dir + "/shot.png";
    ASSERT_EQ(png_write_file(file.c_str(), px.data(), 320, 224), 0);

    auto bytes = read_bytes(file);
    // 8 signature + 25 IHDR + 12 IDAT framing + 2 zlib header + 4 * 5 block headers + 215,264
    // image data + 4 Adler-32 + 12 IEND = 215,347.
    EXPECT_EQ(bytes.size(), 215347u);

    int status = 0;
    std::string info = run_output("identify -format '%w %h %m %z' " + sh_quote(file), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(info, "320 224 PNG 8");

    std::string rgb = run_output("convert " + sh_quote(file) + " -depth 8 rgb:-", &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(rgb.size(), 320u * 224 * 3);
    auto want = expected_rows(px, 320, 224);
    // The reader returns 960 bytes a row, while the expected rows have 961 with the filter byte in
    // front; the + 1 steps over it.
    for (int y = 0; y < 224; y++)
        ASSERT_EQ(0, memcmp(rgb.data() + y * 960, want.data() + y * 961 + 1, 960)) << "row " << y;
    EXPECT_EQ((unsigned char)rgb[0], 0x12);
    EXPECT_EQ((unsigned char)rgb[1], 0x34);
    EXPECT_EQ((unsigned char)rgb[2], 0x56);
    EXPECT_EQ((unsigned char)rgb[rgb.size() - 3], 0xFE);
    EXPECT_EQ((unsigned char)rgb[rgb.size() - 1], 0xBA);
}

TEST_F(HostPng, AllBlackScreenIsAllZeroWithValidChecksums)
{
    // The alpha byte is not stored, so opaque black must inflate to nothing but zeros, filter
    // bytes included.
    std::vector<uint32_t> px(320 * 224, 0xFF000000u);
    std::string file = dir + "/black.png";
    ASSERT_EQ(png_write_file(file.c_str(), px.data(), 320, 224), 0);
    png_report r = check_png(dir, file);
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_NE(r.text.find("ihdr 320 224 8 2 0 0 0\n"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("crc-bad"), std::string::npos) << r.text;
    // The IDAT length counts the zlib framing as well: 2 + 4 * 5 + 215,264 + 4 = 215,290 bytes.
    EXPECT_NE(r.text.find("chunk IDAT 215290 crc-ok\n"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("chunk IEND 0 crc-ok\n"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("zhead 120 1\n"), std::string::npos) << r.text;
    ASSERT_EQ(r.raw.size(), 215264u);
    for (size_t i = 0; i < r.raw.size(); i++)
        ASSERT_EQ(r.raw[i], 0) << "byte " << i;
    int status = 0;
    run_output("identify " + sh_quote(file) + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
}

// Image sizes around the stored-block limit of 65,535 bytes: height x (3 x width + 1).
struct block_case {
    int width, height;
    // One line for each stored block, as the script reports it: the final flag, the length, and
    // whether the length's complement is right.
    const char* blocks;
};

TEST_F(HostPng, ImageDataIsCutIntoStoredBlocksOf65535Bytes)
{
    // The first two sizes sit on either side of the limit: an exact fit must be one final block
    // with no empty block after it, and one byte more must open a second block that holds just
    // that byte. The screen leaves 215,264 - 3 * 65,535 = 18,659 bytes for its fourth.
    const block_case cases[] = {
        {1456, 15, "block 1 65535 NLEN-ok\n"},                         // exactly 65,535 bytes
        {85, 256, "block 0 65535 NLEN-ok\nblock 1 1 NLEN-ok\n"},         // 65,536 bytes
        {1, 1, "block 1 4 NLEN-ok\n"},                                   // one pixel
        {320, 224, "block 0 65535 NLEN-ok\nblock 0 65535 NLEN-ok\nblock 0 65535 NLEN-ok\n"
                   "block 1 18659 NLEN-ok\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto px = pattern_pixels(c.width, c.height);
        std::string file = dir + "/b.png";
        ASSERT_EQ(png_write_file(file.c_str(), px.data(), c.width, c.height), 0);
        png_report r = check_png(dir, file);
        ASSERT_EQ(r.status, 0) << r.text;
        EXPECT_EQ(block_lines(r.text), c.blocks);
        EXPECT_EQ(r.text.find("crc-bad"), std::string::npos) << r.text;
        EXPECT_TRUE(r.raw == expected_rows(px, c.width, c.height));
        size_t image = (size_t)c.height * (3 * c.width + 1);
        // Rounds up: 65,535 bytes give 131,069 / 65,535 = 1 block, 65,536 give 131,070 / 65,535 =
        // 2.
        size_t blocks = (image + 65534) / 65535;
        // Each block costs 5 header bytes: one flag byte, the length and its complement. One pixel
        // makes 8 + 25 + 12 + 2 + 5 + 4 + 4 + 12 = 72.
        EXPECT_EQ(read_bytes(file).size(), 8 + 25 + 12 + 2 + 5 * blocks + image + 4 + 12);
    }
}

TEST_F(HostPng, UnopenablePathFailsSilently)
{
    uint32_t px[4] = {};
    std::string file = dir + "/missing/shot.png";
    testing::internal::CaptureStderr();
    EXPECT_EQ(png_write_file(file.c_str(), px, 2, 2), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(HostPng, BuffersThatCannotBeAllocatedFailAndLeaveNoFile)
{
    uint32_t px[4] = {};
    std::string file = dir + "/huge.png";
    // The image data would take about 1.4e19 bytes, which still fits 64 bits but which no
    // allocator can supply. px holds only four pixels, so the failure has to come before pixels
    // are read.
    EXPECT_EQ(png_write_file(file.c_str(), px, 0x7FFFFFFF, 0x7FFFFFFF), -1);
    struct stat st;
    EXPECT_NE(stat(file.c_str(), &st), 0);
}

// Writes that fail: a full device fails the screenshot (and the device stays); a file cut short
// by the size limit fails it and is removed, never left as a broken PNG.
TEST_F(HostPng, FileThatCannotBeWrittenWholeFailsAndIsNotLeftBroken)
{
    uint32_t px[320 * 224] = {};
    EXPECT_EQ(png_write_file("/dev/full", px, 320, 224), -1);
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    // The cleanup after a failed write must not remove a device node, which a run as root could
    // really do.
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    std::string file = dir + "/cut.png";
    // Runs in a child so that the size limit dies with it. The child writes into the parent's
    // folder, so the parent can check that the cut file was removed.
    EXPECT_EXIT(
        {
            limit_file_size(100000); // less than the 215,347 bytes of a screen
            exit(png_write_file(file.c_str(), px, 320, 224) == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_NE(stat(file.c_str(), &st), 0);
    EXPECT_EQ(png_write_file(file.c_str(), px, 320, 224), 0); // without the limit it is whole
    EXPECT_EQ(read_bytes(file).size(), 215347u);
}

// The whole file of a one-pixel screenshot, byte for byte.
TEST_F(HostPng, OnePixelFileHasTheExactLayout)
{
    // The 15 IDAT bytes are the zlib header 78 01, a final stored block (01) with length 4 and its
    // complement FFFB, both low byte first, the filter byte, red, green, blue, and the Adler-32
    // high byte first.
    const uint32_t px = 0xFF123456u;
    std::string file = dir + "/one.png";
    ASSERT_EQ(png_write_file(file.c_str(), &px, 1, 1), 0);
    // Image data 00 12 34 56; its Adler-32: A = 1+0+0x12+0x34+0x56 = 157, B = 1+19+71+157 = 248.
    const unsigned char idat[] = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0x12, 0x34,
                                  0x56, 0x00, 0xF8, 0x00, 0x9D};
    std::vector<unsigned char> want = {
        0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
        0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0,
        0x90, 0x77, 0x53, 0xDE, // the well-known CRC of a 1 x 1 RGB header
        0, 0, 0, sizeof idat, 'I', 'D', 'A', 'T'};
    want.insert(want.end(), idat, idat + sizeof idat);
    std::vector<unsigned char> typed = {'I', 'D', 'A', 'T'};
    typed.insert(typed.end(), idat, idat + sizeof idat);
    // A chunk's CRC covers type and data but not the length field, and is stored high byte first.
    uint32_t crc = png_crc32_update(0, typed.data(), typed.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        want.push_back((unsigned char)(crc >> shift));
    const unsigned char iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    want.insert(want.end(), iend, iend + sizeof iend);
    EXPECT_TRUE(read_bytes(file) == want);
    png_report r = check_png(dir, file);
    EXPECT_EQ(r.status, 0) << r.text;
}

TEST(HostCrc32, MatchesTheStandardCheckValuesAndChains)
{
    EXPECT_EQ(png_crc32_update(0, "IEND", 4), 0xAE426082u);
    EXPECT_EQ(png_crc32_update(0, "123456789", 9), 0xCBF43926u);
    // A finished CRC can be passed back in, with 0 to start, so data may come in pieces: "1234"
    // then "56789" gives the value of the whole.
    EXPECT_EQ(png_crc32_update(png_crc32_update(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_EQ(png_crc32_update(0x12345678u, nullptr, 0), 0x12345678u);
}

TEST(HostPngChunk, LayoutIsLengthTypeDataCrc)
{
    char* buf = nullptr;
    size_t size = 0;
    // buf and size are dependable only after a flush or close of the stream, and the caller frees
    // buf.
    FILE* f = open_memstream(&buf, &size);
    png_write_chunk(f, "tEXt", "ab", 2);
    png_write_chunk(f, "IEND", nullptr, 0);
    fclose(f);
    unsigned char want[] = {0, 0, 0, 2, 't', 'E', 'X', 't', 'a', 'b', 0, 0, 0, 0,
                                  0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    // The four CRC bytes at index 10 (4 length + 4 type + 2 data) start as zeros and are filled in
    // here, computed over type and data as one run.
    uint32_t crc = png_crc32_update(0, "tEXtab", 6);
    want[10] = (unsigned char)(crc >> 24);
    want[11] = (unsigned char)(crc >> 16);
    want[12] = (unsigned char)(crc >> 8);
    want[13] = (unsigned char)crc;
    ASSERT_EQ(size, sizeof want);
    EXPECT_EQ(0, memcmp(buf, want, size));
    free(buf);
}

// --- WAV ---

class HostWav : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(host_open("t", 1, 0, 1, nullptr), 0); // headless: closing finishes the WAV
    }
    temp_dir tmp;
    std::string dir = tmp.path(), path = dir + "/run.wav";
};

std::string probe_wav(const std::string& path)
{
    int status = 0;
    std::string out = run_output("ffprobe -v error -show_entries "
                                 "stream=codec_name,sample_rate,channels,bits_per_sample,duration_ts "
                                 "-of default=noprint_wrappers=1 " + sh_quote(path),
                                 &status);
    return status == 0 ? out : "ffprobe failed";
}

TEST_F(HostWav, RunWithoutFramesLeavesTheBare44ByteHeader)
{
    ASSERT_EQ(wav_open(path.c_str()), 0);
    host_close();
    EXPECT_EQ(wav_file, nullptr);
    auto b = read_bytes(path);
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(le32_at(b, 4), 36u);
    EXPECT_EQ(le32_at(b, 40), 0u);
    EXPECT_EQ(probe_wav(path), "codec_name=pcm_s16le\nsample_rate=55555\nchannels=2\n"
                               "bits_per_sample=16\nduration_ts=N/A\n"); // no samples to time
}

TEST_F(HostWav, SizesFollowTheSamplesWrittenAndReadBack)
{
    ASSERT_EQ(wav_open(path.c_str()), 0);
    // The sound side appends each frame's samples and counts them, 4 bytes a stereo frame.
    stereo_frame frames[925];
    for (int i = 0; i < 925; i++)
        frames[i] = {(int16_t)(i * 30), (int16_t)-i};
    for (int frame = 0; frame < 60; frame++) {
        fwrite(frames, sizeof(stereo_frame), 925, wav_file);
        wav_data_bytes += 4 * 925;
    }
    auto before = read_bytes(path);
    // The header must already be in the file while it is open; how many samples are there depends
    // on stdio's buffer, so only a minimum is checked.
    ASSERT_GE(before.size(), 44u);
    EXPECT_EQ(le32_at(before, 40), 0u); // until the close, the header says no data
    host_close();
    auto b = read_bytes(path);
    ASSERT_EQ(b.size(), 44u + 60 * 925 * 4);
    EXPECT_EQ(le32_at(b, 40), b.size() - 44);
    EXPECT_EQ(le32_at(b, 4), b.size() - 8);
    EXPECT_EQ(probe_wav(path), "codec_name=pcm_s16le\nsample_rate=55555\nchannels=2\n"
                               "bits_per_sample=16\nduration_ts=55500\n");
    // Samples are 16-bit, low byte first: -3 is 0xFFFD, so FD comes first. Frame 3 starts at byte
    // 44 + 12 = 56.
    EXPECT_EQ(b[44 + 4 * 3], (unsigned char)90); // frame 3's left sample, low byte first
    EXPECT_EQ(b[44 + 4 * 3 + 2], 0xFD);          // its right sample, -3
}

// Writes that begin to fail part-way (the file-size limit stands for a full disk): one error line
// names the file and the frame, the file ends there with a header that states exactly the samples
// it holds, and the run goes on; the host notes the failure for the run's status.
TEST_F(HostWav, WritesThatFailPartWayEndTheFileConsistentlyWithOneErrorLine)
{
    const char* file = path.c_str();
    // Header plus five frames of 3,700 bytes come to 18,544, and a sixth would reach 22,244, past
    // the limit of 20,000. Buffering decides at which write the error shows, hence frames 4 to 6
    // in the pattern. Exit code 2 means the open failed, 3 that the failure was not noted or
    // wav_file was not cleared.
    EXPECT_EXIT(
        {
            limit_file_size(20000);
            if (wav_open(file) != 0)
                exit(2);
            static stereo_frame frames[925];
            static input_state in;
            host_output_frame(nullptr, &in);
            for (int frame = 0; frame < 12; frame++) {
                // Once a write has failed wav_file is expected to be null while the loop runs on,
                // so each append has to test it.
                if (wav_file) { // as the sound side appends a frame's samples
                    fwrite(frames, sizeof(stereo_frame), 925, wav_file);
                    wav_data_bytes += 4 * 925;
                }
                host_output_frame(nullptr, &in);
            }
            int stopped = wav_file == nullptr;
            host_close();
            exit(host_output_failed && stopped ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "^error: cannot write .*/run.wav at frame [4-6]\n$");
    auto b = read_bytes(path);
    ASSERT_GT(b.size(), 44u);
    EXPECT_LE(b.size(), 20000u);
    // The limit can cut a write inside a stereo frame; what remains must be whole 4-byte frames.
    EXPECT_EQ((b.size() - 44) % 4, 0u);
    EXPECT_EQ(le32_at(b, 40), b.size() - 44);
    EXPECT_EQ(le32_at(b, 4), b.size() - 8);
}

// A device that takes nothing: the failure is found at the latest when the file is closed.
TEST_F(HostWav, FullDeviceIsReportedAndFailsTheRun)
{
    ASSERT_EQ(wav_open("/dev/full"), 0);
    stereo_frame frames[925] = {};
    fwrite(frames, sizeof(stereo_frame), 925, wav_file);
    // Capture begins only here, so the message has to come from host_close and not from an earlier
    // call.
    testing::internal::CaptureStderr();
    host_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot write /dev/full at frame 0\n");
    EXPECT_EQ(host_output_failed, 1);
    EXPECT_EQ(wav_file, nullptr);
}

TEST(HostWavHeader, FieldsAndWrappingSizes)
{
    // The RIFF size is data + 36 in 32 bits: 0xFFFFFFF0 + 36 wraps to 0x14.
    struct { uint32_t data, riff; } cases[] = {{0, 36}, {1000, 1036}, {0xFFFFFFF0u, 0x14}};
    for (const auto& c : cases) {
        char* buf = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&buf, &size);
        wav_write_header(f, c.data);
        fclose(f);
        ASSERT_EQ(size, 44u);
        std::vector<unsigned char> b(buf, buf + size);
        free(buf);
        EXPECT_EQ(std::string((char*)&b[0], 4), "RIFF");
        EXPECT_EQ(le32_at(b, 4), c.riff);
        EXPECT_EQ(std::string((char*)&b[8], 8), "WAVEfmt ");
        EXPECT_EQ(le32_at(b, 16), 16u);
        EXPECT_EQ(b[20] | b[21] << 8, 1);
        EXPECT_EQ(b[22] | b[23] << 8, 2);
        EXPECT_EQ(le32_at(b, 24), 55555u);
        // The byte rate is 55,555 stereo frames of 4 bytes = 222,220.
        EXPECT_EQ(le32_at(b, 28), 222220u);
        EXPECT_EQ(b[32] | b[33] << 8, 4);
        EXPECT_EQ(b[34] | b[35] << 8, 16);
        EXPECT_EQ(std::string((char*)&b[36], 4), "data");
        EXPECT_EQ(le32_at(b, 40), c.data);
    }
}

TEST(HostWavOpen, UncreatableFileIsReported)
{
    temp_dir tmp;
    std::string path = tmp.file("no/such/dir.wav");
    testing::internal::CaptureStderr();
    EXPECT_EQ(wav_open(path.c_str()), -1);
    // A failed open names only the path, with no frame number, unlike a write that fails later.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot write " + path + "\n");
    EXPECT_EQ(wav_file, nullptr);
}

} // namespace
