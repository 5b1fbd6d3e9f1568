// Register streams for the YM2610: a recorded stream of port writes, replayed frame by frame,
// and a 64-bit FNV-1a hash of the chip's output.
//
// A recorded stream is a sequence of 6-byte records: the number of output frames made before
// the write (32 bits, low byte first), the port (0-3, or 0xFF for a chip reset) and the value.
#pragma once

#include "ymfm_opn.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace ymstream
{

struct write_record
{
	uint32_t frame;
	uint8_t port;
	uint8_t data;
};

// Reads a recorded stream; false when the file cannot be read.
inline bool load(const char *path, std::vector<write_record> *out)
{
	FILE *f = std::fopen(path, "rb");
	if (f == nullptr)
		return false;
	uint8_t rec[6];
	while (std::fread(rec, 1, 6, f) == 6)
		out->push_back({ uint32_t(rec[0] | (rec[1] << 8) | (rec[2] << 16) | (uint32_t(rec[3]) << 24)), rec[4], rec[5] });
	std::fclose(f);
	return true;
}

struct hasher
{
	uint64_t h = 0xcbf29ce484222325ull;

	void add(const ymfm::ym2610::output_data &o)
	{
		for (int32_t v : o.data)
			for (int b = 0; b < 4; b++)
			{
				h ^= uint8_t(uint32_t(v) >> (8 * b));
				h *= 0x100000001b3ull;
			}
	}
};

// Plays the stream into chip, making frames output frames in all, and hashes the output.
inline uint64_t replay(ymfm::ym2610 *chip, const std::vector<write_record> &stream, uint32_t frames)
{
	hasher hs;
	ymfm::ym2610::output_data o;
	uint32_t made = 0;
	size_t next = 0;
	while (made < frames)
	{
		for (; next < stream.size() && stream[next].frame <= made; next++)
		{
			if (stream[next].port == 0xff)
				chip->reset();
			else
				chip->write(stream[next].port, stream[next].data);
		}
		chip->generate(&o, 1);
		hs.add(o);
		made++;
	}
	return hs.h;
}

} // namespace ymstream
