// The WAV sound file and PNG screenshots, written by our own small writers with no compression
// library: a fixed 44-byte WAV header before raw samples, and 8-bit RGB PNGs whose image data is a
// zlib stream of stored (uncompressed) deflate blocks.
#include "host/outfile.h"

#include "host/host_internal.h"

#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

FILE* wav_file = nullptr;
uint32_t wav_data_bytes = 0;
const char* wav_path = nullptr;
static uint32_t png_crc_table[256]; // filled on first use

enum : uint32_t {
    WAV_RATE = 55555,
    WAV_CHANNELS = 2,
    WAV_FRAME_BYTES = 4,
    WAV_BITS = 16,
};

enum : size_t { DEFLATE_BLOCK_MAX = 65535 };
enum : uint32_t { ADLER_MOD = 65521 };

static void put_le16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void put_le32(uint8_t* p, uint32_t v)
{
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}

static void put_be32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

static void wav_fill_header(uint8_t h[44], uint32_t data_size)
{
    memcpy(h + 0, "RIFF", 4);
    put_le32(h + 4, 36 + data_size); // wraps with the data size
    memcpy(h + 8, "WAVE", 4);
    memcpy(h + 12, "fmt ", 4);
    put_le32(h + 16, 16);
    put_le16(h + 20, 1); // PCM
    put_le16(h + 22, WAV_CHANNELS);
    put_le32(h + 24, WAV_RATE);
    put_le32(h + 28, WAV_RATE * WAV_FRAME_BYTES);
    put_le16(h + 32, WAV_FRAME_BYTES);
    put_le16(h + 34, WAV_BITS);
    memcpy(h + 36, "data", 4);
    put_le32(h + 40, data_size);
}

void wav_write_header(FILE* stream, uint32_t data_size)
{
    uint8_t h[44];
    wav_fill_header(h, data_size);
    fwrite(h, 1, sizeof h, stream);
}

int wav_open(const char* path)
{
    wav_file = fopen(path, "wb");
    if (!wav_file) {
        fprintf(stderr, "error: cannot write %s\n", path);
        host_abandon_record(); // start-up ends here
        return -1;
    }
    static std::string path_copy; // the caller's text need not outlive the call
    path_copy = path;
    wav_path = path_copy.c_str();
    wav_data_bytes = 0;
    wav_write_header(wav_file, 0);
    return 0;
}

int wav_finish(void)
{
    FILE* f = wav_file;
    wav_file = nullptr;
    // After the first failed write nothing more goes to the file, so that what it holds is the
    // sound up to that point without a gap; what is still buffered is dropped.
    int ok = !ferror(f) && fflush(f) == 0;
    if (!ok)
        __fpurge(f);
    int fd = fileno(f);
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // The header states the samples that reached the file, in whole stereo frames; a torn
        // last frame is cut off.
        uint64_t data = st.st_size > 44 ? (uint64_t)(st.st_size - 44) & ~(uint64_t)3 : 0;
        if ((uint64_t)st.st_size != 44 + data && ftruncate(fd, (off_t)(44 + data)) != 0)
            ok = 0;
        wav_data_bytes = (uint32_t)data; // wraps past 4 GiB, as the header's fields do
        uint8_t h[44];
        wav_fill_header(h, wav_data_bytes);
        if (pwrite(fd, h, sizeof h, 0) != (ssize_t)sizeof h)
            ok = 0;
    }
    // A stream that cannot seek (a pipe, a device) keeps the header it began with.
    if (fclose(f) != 0)
        ok = 0;
    return ok ? 0 : -1;
}

uint32_t png_crc32_update(uint32_t crc, const void* data, size_t length)
{
    if (png_crc_table[1] == 0) {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            png_crc_table[n] = c;
        }
    }
    const uint8_t* p = (const uint8_t*)data;
    uint32_t c = ~crc;
    for (size_t i = 0; i < length; i++)
        c = png_crc_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

void png_write_chunk(FILE* stream, const char type[4], const void* data, size_t length)
{
    uint8_t head[8];
    put_be32(head, (uint32_t)length);
    memcpy(head + 4, type, 4);
    fwrite(head, 1, sizeof head, stream);
    if (length != 0)
        fwrite(data, 1, length, stream);
    uint8_t crc[4];
    put_be32(crc, png_crc32_update(png_crc32_update(0, type, 4), data, length));
    fwrite(crc, 1, sizeof crc, stream);
}

// Rows of filter byte 0 followed by red, green, blue per pixel; the alpha byte is dropped.
static void png_fill_image(uint8_t* out, const uint32_t* pixels, int width, int height)
{
    for (int y = 0; y < height; y++) {
        *out++ = 0;
        const uint32_t* row = pixels + (size_t)y * (size_t)width;
        for (int x = 0; x < width; x++) {
            uint32_t p = row[x];
            *out++ = (uint8_t)(p >> 16);
            *out++ = (uint8_t)(p >> 8);
            *out++ = (uint8_t)p;
        }
    }
}

// The zlib stream of stored blocks over the image data; returns its length.
static size_t png_fill_zlib(uint8_t* out, const uint8_t* image, size_t size)
{
    uint8_t* p = out;
    *p++ = 0x78;
    *p++ = 0x01;
    uint32_t a = 1, b = 0;
    for (size_t offset = 0; offset < size; offset += DEFLATE_BLOCK_MAX) {
        size_t length = size - offset < DEFLATE_BLOCK_MAX ? size - offset : DEFLATE_BLOCK_MAX;
        *p++ = offset + length == size ? 1 : 0;
        put_le16(p, (uint32_t)length);
        put_le16(p + 2, (uint32_t)~length & 0xFFFF);
        p += 4;
        memcpy(p, image + offset, length);
        p += length;
        for (size_t i = 0; i < length; i++) {
            a = (a + image[offset + i]) % ADLER_MOD;
            b = (b + a) % ADLER_MOD;
        }
    }
    put_be32(p, b * 65536 + a);
    return (size_t)(p + 4 - out);
}

// Closes a screenshot; when it could not be written whole, a regular file is removed, since a
// broken PNG is worse than none (a device or a pipe is only closed). 0 when the file is complete.
static int png_close(FILE* f, const char* path, int complete)
{
    struct stat st;
    int regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    // The stream's error flag holds any write that failed; the flush writes what is buffered.
    if (ferror(f) || fflush(f) != 0)
        complete = 0;
    if (fclose(f) != 0)
        complete = 0;
    if (complete)
        return 0;
    if (regular)
        remove(path);
    return -1;
}

int png_write_file(const char* path, const uint32_t* pixels, int width, int height)
{
    FILE* f = fopen(path, "wb");
    if (!f)
        return -1;

    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    fwrite(signature, 1, sizeof signature, f);
    uint8_t ihdr[13];
    put_be32(ihdr, (uint32_t)width);
    put_be32(ihdr + 4, (uint32_t)height);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // truecolour RGB
    ihdr[10] = 0; // compression method
    ihdr[11] = 0; // filter method
    ihdr[12] = 0; // no interlace
    png_write_chunk(f, "IHDR", ihdr, sizeof ihdr);

    size_t image_size = (size_t)height * (3 * (size_t)width + 1);
    size_t blocks = (image_size + DEFLATE_BLOCK_MAX - 1) / DEFLATE_BLOCK_MAX;
    uint8_t* image = (uint8_t*)malloc(image_size);
    uint8_t* zlib = (uint8_t*)malloc(image_size + 5 * blocks + 6);
    if (!image || !zlib) {
        free(image);
        free(zlib);
        return png_close(f, path, 0);
    }
    png_fill_image(image, pixels, width, height);
    size_t zlib_size = png_fill_zlib(zlib, image, image_size);
    png_write_chunk(f, "IDAT", zlib, zlib_size);
    png_write_chunk(f, "IEND", nullptr, 0);

    free(image);
    free(zlib);
    return png_close(f, path, 1);
}
