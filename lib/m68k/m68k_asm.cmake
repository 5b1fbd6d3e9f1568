# m68k_assemble_flat(<source.s> <output.bin> <target>): assembles a 68000 program with Debian's
# binutils at build time into a flat image loaded at address 0, made by the custom target
# <target>.
function(m68k_assemble_flat source output target)
  get_filename_component(src "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(name "${output}" NAME_WE)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND m68k-linux-gnu-as -m68000 "${src}" -o ${name}.o
    COMMAND m68k-linux-gnu-ld -Ttext=0 -e 0 -o ${name}.elf ${name}.o
    COMMAND m68k-linux-gnu-objcopy -O binary ${name}.elf "${output}"
    DEPENDS "${src}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Assembling ${source}"
    VERBATIM)
  add_custom_target(${target} DEPENDS "${output}")
endfunction()
