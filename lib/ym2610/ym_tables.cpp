// The YM2610's tables. The log-sin and exponential tables follow the chip's ROMs: a quarter sine
// of 256 entries as attenuation in 1/256 of a doubling, and 2^x over one doubling with 10-bit
// mantissa; the envelope, detune, LFO and ADPCM tables are the chip's documented values, the SSG levels
// its measured ones.
#include "ym_internal.h"

#include <cmath>

namespace ymfm
{

uint16_t ym_sin_table[1024];
uint16_t ym_exp_table[256];
int16_t ym_out_table[2 * YM_OUT_HALF];
uint8_t ym_eg_shift[64];
uint8_t ym_eg_inc[64][8];

const uint8_t ym_detune_table[4][32] = {
	{ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
	{ 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8 },
	{ 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16 },
	{ 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22 },
};

// Offset added to the F-number (doubled) by its top bit, per PMS and quarter-wave step; each
// lower F-number bit adds the same value halved once more.
const uint8_t ym_pm_table[8][8] = {
	{ 0, 0, 0, 0, 0, 0, 0, 0 },
	{ 0, 0, 0, 0, 4, 4, 4, 4 },
	{ 0, 0, 0, 4, 4, 4, 8, 8 },
	{ 0, 0, 4, 4, 8, 8, 12, 12 },
	{ 0, 0, 4, 8, 8, 8, 12, 16 },
	{ 0, 0, 8, 12, 16, 16, 20, 24 },
	{ 0, 0, 16, 24, 32, 32, 40, 48 },
	{ 0, 0, 32, 48, 64, 64, 80, 96 },
};

// One sample fewer per step than the published counts, as the chip runs: 4.02, 5.63, 6.11,
// 6.48, 7.00, 9.86, 54.3 and 86.8 Hz at 8 MHz (128 steps per cycle).
const uint8_t ym_lfo_divider[8] = { 108, 77, 71, 67, 62, 44, 8, 5 };

// Measured output of one channel per level, not an exact 1.5 dB curve: the lowest levels are
// quieter and the middle ones louder than the curve.
const int32_t ym_ssg_volume[32] = { 0, 32, 78, 141, 178, 222, 262, 306, 369, 441, 509, 585, 701, 836,
	965, 1112, 1334, 1595, 1853, 2146, 2576, 3081, 3576, 4135, 5000, 6006, 7023, 8155, 9963, 11976,
	14132, 16382 };

const int16_t ym_adpcma_steps[49] = {
	16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157,
	173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060,
	1166, 1282, 1411, 1552
};

const int8_t ym_adpcma_index_shift[8] = { -1, -1, -1, -1, 2, 5, 7, 9 };

const uint8_t ym_adpcmb_scale[8] = { 57, 57, 57, 57, 77, 102, 128, 153 };

static void fill_sin_exp()
{
	const double pi = 3.14159265358979323846;
	for (int i = 0; i < 1024; i++)
	{
		int q = i & 255;
		if (i & 256)
			q = 255 - q;
		double s = std::sin((q + 0.5) * pi / 512.0);
		int att = int(std::lround(-std::log2(s) * 256.0));
		ym_sin_table[i] = uint16_t(att + ((i & 512) ? YM_OUT_HALF : 0));
	}
	for (int f = 0; f < 256; f++)
	{
		int mant = int(std::lround(std::pow(2.0, (255 - f) / 256.0) * 1024.0)) - 1024;
		ym_exp_table[f] = uint16_t(((mant & 0x3ff) | 0x400) << 2);
	}
	// The largest sine attenuation (about 2,137) plus 0x3FF << 2 stays below YM_OUT_HALF.
	for (uint32_t a = 0; a < YM_OUT_HALF; a++)
	{
		int32_t o = a >= 32 * 256 ? 0 : ym_exp_table[a & 255] >> (a >> 8);
		ym_out_table[a] = int16_t(o);
		ym_out_table[YM_OUT_HALF + a] = int16_t(-o);
	}
}

// Rates below 48 step once every 2^(11 - rate/4) envelope clocks with a pattern of 0 and 1;
// from 48 on they step every clock by 1, 2, 4 or 8 in patterns; 60 and up always by 8.
static void fill_envelope()
{
	static const uint8_t low[4][8] = {
		{ 0, 1, 0, 1, 0, 1, 0, 1 }, { 0, 1, 0, 1, 1, 1, 0, 1 }, { 0, 1, 1, 1, 0, 1, 1, 1 }, { 0, 1, 1, 1, 1, 1, 1, 1 },
	};
	static const uint8_t high[4][8] = {
		{ 1, 1, 1, 1, 1, 1, 1, 1 }, { 1, 1, 1, 2, 1, 1, 1, 2 }, { 1, 2, 1, 2, 1, 2, 1, 2 }, { 1, 2, 2, 2, 1, 2, 2, 2 },
	};
	for (int r = 0; r < 64; r++)
	{
		ym_eg_shift[r] = uint8_t(r < 48 ? 11 - (r >> 2) : 0);
		for (int k = 0; k < 8; k++)
		{
			if (r < 2)
				ym_eg_inc[r][k] = 0;
			else if (r < 48)
				ym_eg_inc[r][k] = low[r & 3][k];
			else if (r < 60)
				ym_eg_inc[r][k] = uint8_t(high[r & 3][k] << ((r >> 2) - 12));
			else
				ym_eg_inc[r][k] = 8;
		}
	}
}

static bool fill_all()
{
	fill_sin_exp();
	fill_envelope();
	return true;
}

void ym_tables_init()
{
	static const bool done = fill_all();
	(void)done;
}

} // namespace ymfm
