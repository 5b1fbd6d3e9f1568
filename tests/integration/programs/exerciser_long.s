| The exerciser with twenty times its turns: a scene that keeps the 68000 busy for about 2,000
| frames, for the benchmark of translated against interpreted code.
    .equ TURNS, 3200
    .include "exerciser.s"
