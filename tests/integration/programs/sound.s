| Sound through the whole machine: at the vertical blank of frame 10 the program asks the sound
| program for its tone (command 0x10), at frame 20 for silence (0x11); every frame draws the
| frame count and the last reply.

    .include "integ.inc"
    .include "commands.inc"

    COMMANDS_BEGIN
    SOUND_AT 11, 0x10
    SOUND_AT 21, 0x11
    COMMANDS_END
