// The demo program's entry point hands everything to the runtime.
#include "generated/program.h"
#include "startup/runtime.h"

int main(int argc, char** argv)
{
    return runtime_main(argc, argv, &built_in_game, entry_table, (size_t)entry_count);
}
