// The translator: reads a game's ROM set with the runtime's loaders, finds the 68000 code that
// the exception vectors and the misses lists lead to, and writes the generated program (sixteen
// routine units, the entry table, the game descriptor and main) into a directory.
#ifndef QUILLON_TRANSLATE_H
#define QUILLON_TRANSLATE_H

#include <cstddef>

#include "startup/rom.h"

// The command line of quillon-translate, with the games it knows (the first is the default).
// Returns the exit status: 0, 1 for a ROM set or misses file that cannot be read or output that
// cannot be written, 2 for a command-line error.
int translate_main(int argc, char** argv, const game_descriptor* const* games, size_t game_count);

#endif
