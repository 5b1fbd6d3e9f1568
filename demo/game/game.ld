/* The demo game's program ROM: the fixed first MB at 0x000000, and two banks that the window at
 * 0x200000 shows, kept in the ROM at 0x100000 (bank 0) and 0x200000 (bank 1). */
OUTPUT_FORMAT("elf32-m68k")
ENTRY(_start)
SECTIONS
{
    .vectors 0x000000 : { KEEP(*(.vectors)) }
    .header 0x000100 : { KEEP(*(.header)) }
    .text 0x000200 : { *(.text .text.*) *(.rodata .rodata.*) . = ALIGN(4); }
    _data_load = .;
    .data 0x100000 : AT(_data_load) { _data_start = .; *(.data .data.*) . = ALIGN(4); _data_end = .; }
    .bss (NOLOAD) : { _bss_start = .; *(.bss .bss.* COMMON) . = ALIGN(4); _bss_end = .; }
    .bank0 0x200000 : AT(0x100000) { *(.bank0.text) *(.bank0.rodata) }
    .bank1 0x200000 : AT(0x200000) { *(.bank1.text) *(.bank1.rodata) }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
