// wait_shapes_gen SOURCE MISSES: writes the 68000 program of the loop shapes (wait_shapes.cpp)
// as assembly for the test game's linker script, one loop to a slot of the program ROM, and
// the list of the slots as entry points for the translator.
#include <cstdio>

#include "wait_shapes.h"

// Turns the table from wait_shapes() into two outputs that must agree: an index in the table fixes
// a loop's slot address, which goes both into the assembly and, as six hex digits, into the entry
// list. The test finds loop i by the same index, so both outputs have to be regenerated when the
// table's order changes. Returns 2 for a wrong argument count and 1 when a file cannot be opened
// or written.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wait_shapes_gen SOURCE MISSES\n");
        return 2;
    }
    std::FILE* s = std::fopen(argv[1], "w");
    std::FILE* m = std::fopen(argv[2], "w");
    if (!s || !m) {
        std::fprintf(stderr, "wait_shapes_gen: cannot write %s or %s\n", argv[1], argv[2]);
        if (s)
            std::fclose(s);
        if (m)
            std::fclose(m);
        return 1;
    }
    std::fprintf(s, "| Written by wait_shapes_gen from the table of tests/translate/wait_shapes.cpp.\n"
                    "\n"
                    "    .section .sysvec,\"ax\"\n"
                    "    .long 0x%X, sys_start\n"
                    "    .rept 30\n"
                    "    .long sys_start\n"
                    "    .endr\n"
                    "    .section .sys,\"ax\"\n"
                    "sys_start:\n"
                    "    stop #0x2700\n"
                    "    bra.s sys_start\n"
                    "\n"
                    "    .section .game,\"ax\"\n"
                    "    .rept 64\n"
                    "    .long 0x400\n"
                    "    .endr\n"
                    "    .org 0x400\n"
                    "    rts\n",
                 (unsigned)WAIT_STACK);
    std::vector<wait_shape> shapes = wait_shapes();
    for (size_t i = 0; i < shapes.size(); i++) {
        uint32_t slot = wait_slot(i);
        std::fprintf(s, "\n| %zu: %s\n    .org 0x%X\n1:", i, shapes[i].family.c_str(), slot);
        const std::string& t = shapes[i].text;
        size_t start = 0;
        // For "tst.w (%a0)\nbne.s 1b", 20 characters, start goes 0, 12, 21 and the loop ends after
        // two lines.
        while (start <= t.size()) {
            size_t end = t.find('\n', start);
            if (end == std::string::npos)
                end = t.size();
            std::fprintf(s, "  %s\n", t.substr(start, end - start).c_str());
            start = end + 1;
        }
        // The rts is where a branch not taken falls through. The assembler refuses to move .org
        // backwards, so code longer than WAIT_SLOT_DATA bytes stops the build instead of running
        // into the data.
        std::fprintf(s, "    rts\n    .org 0x%X\n2:  .long 0, 0, 0, 0\n", slot + WAIT_SLOT_DATA);
        std::fprintf(m, "%06X\n", slot);
    }
    int bad = std::ferror(s) || std::ferror(m);
    // Buffered output may fail only when flushed here; |= still closes both files after an earlier
    // error.
    bad |= std::fclose(s) != 0;
    bad |= std::fclose(m) != 0;
    if (bad) {
        std::fprintf(stderr, "wait_shapes_gen: cannot write %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
