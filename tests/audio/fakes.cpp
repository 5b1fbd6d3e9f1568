/*
 * Defines the globals the sound side links against in these tests, and records each queued audio
 * block as its own copy.
 */
#include "fakes.h"

#include <cstdio>

#include "generated/native_contract.h"
#include "host/host.h"
#include "host/outfile.h"

cpu_state_type cpu_state;

int host_headless;
int host_mute;
std::vector<fake_queue_call> fake_queued;

void host_queue_audio(const stereo_frame* frames, size_t n)
{
    fake_queued.push_back({std::vector<stereo_frame>(frames, frames + n)});
}

FILE* wav_file;
uint32_t wav_data_bytes;
