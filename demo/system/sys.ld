/* The system program: 128 KB at 0xC00000. */
OUTPUT_FORMAT("elf32-m68k")
ENTRY(_start)
SECTIONS
{
    .text 0xC00000 : { *(.text) *(.rodata*) *(.data) }
    /DISCARD/ : { *(.comment) *(.note*) }
}
