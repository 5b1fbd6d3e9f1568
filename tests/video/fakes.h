// Stand-ins for the execution core and the frame loop, recording what the video chip asks.
#ifndef QUILLON_TESTS_VIDEO_FAKES_H
#define QUILLON_TESTS_VIDEO_FAKES_H

#include <cstdint>
#include <vector>

extern std::vector<int64_t> fake_lower_limit_calls; // every deadline passed to exec_lower_limit
extern std::vector<uint8_t> fake_update_irq_calls;  // irq_pending at every exec_update_irq

void fake_exec_clear(void);

#endif
