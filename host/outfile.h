// Output files: the WAV sound file and PNG screenshots.
#ifndef QUILLON_OUTFILE_H
#define QUILLON_OUTFILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern FILE* wav_file;
extern uint32_t wav_data_bytes;
extern const char* wav_path; // the path wav_open was given, for messages

int wav_open(const char* path);
void wav_write_header(FILE* stream, uint32_t data_size);
// Flushes and closes wav_file (which becomes null) with a header that states the sample bytes
// the file really holds. 0 when every write and the close succeeded, -1 when the file is not
// complete.
int wav_finish(void);

int png_write_file(const char* path, const uint32_t* pixels, int width, int height);
void png_write_chunk(FILE* stream, const char type[4], const void* data, size_t length);
uint32_t png_crc32_update(uint32_t crc, const void* data, size_t length);

#endif
