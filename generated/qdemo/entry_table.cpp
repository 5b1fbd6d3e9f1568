// The demo has no translated routines: the runtime runs its whole program in the interpreter.
#include "generated/program.h"

// One zeroed placeholder row, since C++ has no empty arrays; entry_count says it is not a row.
const native_entry entry_table[1] = {};
const uint64_t entry_count = 0;
