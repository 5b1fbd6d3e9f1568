/* An integration program: the system ROM at 0xC00000 (vectors first, the shared report
   routines at 0xC10000), the game's first MB at 0 and the two banks of the window at 0x200000,
   kept apart by their load addresses so that objcopy can take each section on its own. */
OUTPUT_FORMAT("elf32-m68k")
SECTIONS
{
    .sys 0xC00000 : { *(.sysvec) *(.sys) }
    .report 0xC10000 : { *(.report) }
    .game 0x000000 : AT(0x1000000) { *(.game) }
    .bank0 0x200000 : AT(0x1100000) { *(.bank0) }
    .bank1 0x200000 : AT(0x1200000) { *(.bank1) }
    /DISCARD/ : { *(.text) *(.data) *(.bss) *(.comment) *(.note*) }
}
