// The sample stream: stereo frames made from the chip as the Z80's time advances, kept in a ring
// until the frame loop takes one video frame's worth, then written to the WAV file and queued to
// the sound device.
#include <cstdio>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "generated/native_contract.h"
#include "host/host.h"
#include "host/outfile.h"

stereo_frame audio_ring[AUDIO_RING_FRAMES];
size_t audio_ring_read;
size_t audio_ring_count;
int64_t audio_frames_made;
int64_t audio_trace_last_frame = -1;

// Makes the frames up to audio_clock, in pieces that never wrap the ring. Past 16,384 frames not
// taken out, the oldest are dropped.
void audio_render_to_now(void)
{
    int64_t target = audio_clock / YM_CYCLES_PER_FRAME;
    while (audio_frames_made < target) {
        size_t write = (audio_ring_read + audio_ring_count) & AUDIO_RING_MASK;
        size_t n = AUDIO_RING_FRAMES - write;
        if (static_cast<int64_t>(n) > target - audio_frames_made)
            n = static_cast<size_t>(target - audio_frames_made);
        ym_render(audio_ring + write, n);
        audio_frames_made += static_cast<int64_t>(n);
        audio_ring_count += n;
        if (audio_ring_count > AUDIO_RING_FRAMES) {
            audio_ring_read = (audio_ring_read + audio_ring_count) & AUDIO_RING_MASK;
            audio_ring_count = AUDIO_RING_FRAMES;
        }
    }
}

static void trace_every_second(void)
{
    int64_t f = cpu_state.cycles / AUDIO_CYCLES_PER_FRAME_68K;
    if (f == audio_trace_last_frame || f % 60 != 0)
        return;
    audio_trace_last_frame = f;
    std::fprintf(stderr,
                 "[audio] f=%lld pc=%04X bios=%d banks=%05X/%05X/%05X/%05X cmd=%02X rpy=%02X "
                 "ring=%zu n=%lld\n",
                 static_cast<long long>(f), audio_cpu.pc, audio_use_system_rom,
                 audio_bank_offset[0], audio_bank_offset[1], audio_bank_offset[2],
                 audio_bank_offset[3], audio_command, audio_reply, audio_ring_count,
                 static_cast<long long>(audio_frames_made));
}

size_t audio_end_frame(stereo_frame* out, size_t capacity)
{
    audio_catch_up();
    audio_render_to_now();
    if (audio_trace)
        trace_every_second();
    size_t n = audio_ring_count < capacity ? audio_ring_count : capacity;
    for (size_t i = 0; i < n; i++) {
        out[i] = audio_ring[audio_ring_read];
        audio_ring_read = (audio_ring_read + 1) & AUDIO_RING_MASK;
    }
    audio_ring_count -= n;
    return n;
}

// Samples go to the WAV file little-endian whatever the host's byte order.
static void write_wav_samples(const stereo_frame* frames, size_t n)
{
    const size_t CHUNK = 1024;
    uint8_t bytes[CHUNK * 4];
    for (size_t done = 0; done < n;) {
        size_t k = n - done < CHUNK ? n - done : CHUNK;
        for (size_t i = 0; i < k; i++) {
            uint16_t l = static_cast<uint16_t>(frames[done + i].left);
            uint16_t r = static_cast<uint16_t>(frames[done + i].right);
            bytes[4 * i] = static_cast<uint8_t>(l);
            bytes[4 * i + 1] = static_cast<uint8_t>(l >> 8);
            bytes[4 * i + 2] = static_cast<uint8_t>(r);
            bytes[4 * i + 3] = static_cast<uint8_t>(r >> 8);
        }
        std::fwrite(bytes, 4, k, wav_file);
        done += k;
    }
}

void audio_output_frame(const stereo_frame* frames, size_t n)
{
    if (n == 0)
        return;
    if (wav_file) {
        write_wav_samples(frames, n);
        wav_data_bytes += static_cast<uint32_t>(4 * n);
    }
    if (!host_headless && !host_mute)
        host_queue_audio(frames, n);
}
