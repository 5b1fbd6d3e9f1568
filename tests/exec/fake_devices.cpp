// The video, sound and watchdog calls of the scheduler, each noted in fake_calls.
#include <string>

#include "audio/audio.h"
#include "exec/exec.h"
#include "startup/runtime.h"
#include "tests/exec/exec_fakes.h"
#include "video/video.h"

int64_t watchdog_deadline = INT64_MAX;
std::vector<std::string> fake_calls;
int64_t fake_timer_deadline = INT64_MAX;
int64_t fake_timer_next = INT64_MAX;

int64_t video_get_timer_deadline(void)
{
    return fake_timer_deadline;
}

void video_timer_fire(void)
{
    // The clock goes into the note, so a test can check when the timer fired as well as in what
    // order.
    fake_calls.push_back("video_timer_fire@" + std::to_string(cpu_state.cycles));
    // ORed in, so requests that are already pending stay set.
    irq_pending |= IRQ_TIMER;
    // The follow-up deadline serves once: after the move fake_timer_next is INT64_MAX again, so a
    // second fire leaves the timer off unless the test sets another.
    fake_timer_deadline = fake_timer_next;
    fake_timer_next = INT64_MAX;
}

void video_chip_reset(void)
{
    fake_calls.push_back("video_chip_reset");
}

void video_set_palette_bank(int bank)
{
    fake_calls.push_back("video_set_palette_bank " + std::to_string(bank));
}

void video_set_fix_source(int system)
{
    fake_calls.push_back("video_set_fix_source " + std::to_string(system));
}

void audio_select_rom(int system)
{
    fake_calls.push_back("audio_select_rom " + std::to_string(system));
}

void audio_reset(void)
{
    fake_calls.push_back("audio_reset");
}
