// What a generated program's main hands to the runtime: the built-in game descriptor and the
// entry table with its row count.
#ifndef QUILLON_PROGRAM_H
#define QUILLON_PROGRAM_H

#include <cstdint>

#include "generated/native_contract.h"
#include "startup/rom.h"

extern const game_descriptor built_in_game;
extern const native_entry entry_table[];
extern const uint64_t entry_count;

#endif
