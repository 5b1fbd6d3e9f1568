| ADPCM-A through the whole machine: at the vertical blank of frame 5 the program asks the sound
| program to play its samples (command 0x40); every frame draws the frame count and the last
| reply.

    .include "integ.inc"
    .include "commands.inc"

    COMMANDS_BEGIN
    SOUND_AT 6, 0x40
    COMMANDS_END
