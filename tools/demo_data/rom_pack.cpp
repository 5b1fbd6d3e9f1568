// Turns a flat 68000 image into ROM files: pads it with 0xFF to a size, optionally stores each
// 16-bit word low byte first, and writes slices of it.
//   rom_pack IMAGE SIZE SWAP OUT:OFFSET:LENGTH...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Builds one image in memory and cuts output files from it. main loads the input through
// read_image, refuses one larger than SIZE, grows it to SIZE with 0xFF, swaps byte pairs if asked,
// and hands the slice arguments to write_slice in order. Padding comes before swapping and
// slicing, so a slice may reach into the padding. The first slice that fails ends the run with
// status 1, and files written before it stay.
static int read_image(const char* path, std::vector<unsigned char>* data)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "error: cannot open %s\n", path);
        return -1;
    }
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data->insert(data->end(), buf, buf + n);
    fclose(f);
    return 0;
}

// slice is OUT:OFFSET:LENGTH; the path may itself hold colons.
static int write_slice(const std::vector<unsigned char>& image, const std::string& slice)
{
    size_t c1 = slice.rfind(':');
    // Searching from the right finds the last two colons: in a:b:0x10:4, c1 is the one before 4,
    // c0 the one before 0x10, and the path is a:b.
    size_t c0 = (c1 == std::string::npos || c1 == 0) ? std::string::npos : slice.rfind(':', c1 - 1);
    if (c0 == std::string::npos || c0 == 0) {
        fprintf(stderr, "error: bad slice %s\n", slice.c_str());
        return -1;
    }
    std::string path = slice.substr(0, c0);
    unsigned long offset = strtoul(slice.c_str() + c0 + 1, nullptr, 0);
    unsigned long length = strtoul(slice.c_str() + c1 + 1, nullptr, 0);
    if (offset + length > image.size()) {
        fprintf(stderr, "error: slice %s lies beyond the image\n", slice.c_str());
        return -1;
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "error: cannot write %s\n", path.c_str());
        return -1;
    }
    size_t put = fwrite(image.data() + offset, 1, length, f);
    // fclose flushes buffered data, so a write error may surface there. It is tested first so that
    // the file is closed even after a short write.
    if (fclose(f) != 0 || put != length) {
        fprintf(stderr, "error: cannot write %s\n", path.c_str());
        return -1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: %s IMAGE SIZE SWAP OUT:OFFSET:LENGTH...\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> image;
    if (read_image(argv[1], &image) != 0)
        return 1;
    size_t size = strtoul(argv[2], nullptr, 0);
    if (image.size() > size) {
        fprintf(stderr, "error: %s holds %zu bytes, more than %zu\n", argv[1], image.size(), size);
        return 1;
    }
    image.resize(size, 0xFF);
    if (atoi(argv[3])) {
        for (size_t i = 0; i + 1 < size; i += 2) {
            unsigned char t = image[i];
            image[i] = image[i + 1];
            image[i + 1] = t;
        }
    }
    for (int i = 4; i < argc; i++) {
        if (write_slice(image, argv[i]) != 0)
            return 1;
    }
    return 0;
}
