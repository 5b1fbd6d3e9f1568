// Times the YM2610 on the demo's sound: replays the port writes recorded from 3,000 video frames
// of the demo (2,816,000 output frames) and prints the chip's CPU time per video frame (938.67
// output frames) and the output's hash.
//
// Run: ym2610_replay [--runs N] [writes.bin [sample ROM files, in address order]]
// The figure is the best of N runs (5 unless told).
// Without ROM files the samples are a fixed pseudo-random pattern of the demo's ROM size.
#include "ym_stream.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{

struct replay_host : ymfm::ymfm_interface
{
	std::vector<uint8_t> rom;

	uint8_t ymfm_external_read(ymfm::access_class type, uint32_t address) override
	{
		if (type != ymfm::ACCESS_ADPCM_A && type != ymfm::ACCESS_ADPCM_B)
			return 0;
		return address < rom.size() ? rom[address] : 0;
	}
};

double cpu_now()
{
	timespec t;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char **argv)
{
	int runs = 5;
	if (argc > 2 && std::string(argv[1]) == "--runs")
	{
		runs = std::atoi(argv[2]);
		argc -= 2;
		argv += 2;
	}
	const char *path = argc > 1 ? argv[1] : QUILLON_YM_DEMO_WRITES;
	std::vector<ymstream::write_record> stream;
	if (!ymstream::load(path, &stream))
	{
		std::fprintf(stderr, "error: cannot read %s\n", path);
		return 1;
	}
	replay_host host;
	for (int i = 2; i < argc; i++)
	{
		FILE *f = std::fopen(argv[i], "rb");
		if (f == nullptr)
		{
			std::fprintf(stderr, "error: cannot read %s\n", argv[i]);
			return 1;
		}
		int c;
		while ((c = std::fgetc(f)) != EOF)
			host.rom.push_back(uint8_t(c));
		std::fclose(f);
	}
	if (argc <= 2)
	{
		uint32_t r = 0x0badcafe;
		host.rom.resize(12544);
		for (uint8_t &b : host.rom)
		{
			r ^= r << 13;
			r ^= r >> 17;
			r ^= r << 5;
			b = uint8_t(r);
		}
	}
	const uint32_t frames = 2816000;
	const double video_frames = 3000.0;
	double best = 1e9;
	uint64_t hash = 0;
	for (int run = 0; run < runs; run++)
	{
		ymfm::ym2610 chip(host);
		chip.set_fidelity(ymfm::OPN_FIDELITY_MED);
		chip.reset();
		double t0 = cpu_now();
		hash = ymstream::replay(&chip, stream, frames);
		double t = cpu_now() - t0;
		best = t < best ? t : best;
	}
	std::printf("writes=%zu frames=%u best_cpu_s=%.4f us_per_video_frame=%.2f ns_per_frame=%.1f hash=%016" PRIx64 "\n",
	            stream.size(), frames, best, best * 1e6 / video_frames, best * 1e9 / double(frames), hash);
	return 0;
}
