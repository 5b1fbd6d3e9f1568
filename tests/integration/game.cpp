// The test game with an empty entry table: the whole program runs in the interpreter.
#include "generated/program.h"
#include "startup/runtime.h"

// One zeroed placeholder row, since C++ has no empty arrays; entry_count says it is not a row.
const native_entry entry_table[1] = {};
const uint64_t entry_count = 0;

int main(int argc, char** argv)
{
    return runtime_main(argc, argv, &built_in_game, entry_table, (size_t)entry_count);
}
