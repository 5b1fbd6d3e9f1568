// Output files: the WAV sound file and PNG screenshots.
#ifndef QUILLON_OUTFILE_H
#define QUILLON_OUTFILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern FILE* wav_file;
extern uint32_t wav_data_bytes;

int wav_open(const char* path);
void wav_write_header(FILE* stream, uint32_t data_size);

int png_write_file(const char* path, const uint32_t* pixels, int width, int height);
void png_write_chunk(FILE* stream, const char type[4], const void* data, size_t length);
uint32_t png_crc32_update(uint32_t crc, const void* data, size_t length);

#endif
