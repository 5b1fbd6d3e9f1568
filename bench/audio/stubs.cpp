// What the sound side calls outside audio/, reduced to nothing for the benchmark.
#include <cstdio>

#include "generated/native_contract.h"
#include "host/host.h"
#include "host/outfile.h"

cpu_state_type cpu_state;
int host_headless = 1;
int host_mute = 1;
FILE* wav_file;
uint32_t wav_data_bytes;

void host_queue_audio(const stereo_frame*, size_t) {}
