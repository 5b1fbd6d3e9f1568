// The per-frame input record and the input script that drives it.
#ifndef QUILLON_SCRIPT_H
#define QUILLON_SCRIPT_H

#include <cstdint>

// Joystick bits of p1 and p2 (1 = pressed).
enum : uint8_t {
    INPUT_UP = 0x01, INPUT_DOWN = 0x02, INPUT_LEFT = 0x04, INPUT_RIGHT = 0x08,
    INPUT_A = 0x10, INPUT_B = 0x20, INPUT_C = 0x40, INPUT_D = 0x80,
};

// The logical inputs of one frame; the single-button fields are 0 (released) or nonzero.
struct input_state {
    uint8_t p1, p2;
    uint8_t start1, start2;
    uint8_t select1, select2;
    uint8_t coin1, coin2;
    uint8_t service, test;
};

struct script_event {
    int32_t first_frame;
    int32_t last_frame; // inclusive
    input_state buttons;
};

struct script_button {
    const char* name;
    int kind;
    uint8_t mask;
};

extern script_event* script_events;
extern int script_event_count;

int script_load(const char* path);

#endif
