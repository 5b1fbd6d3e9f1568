# z80_assemble(<source.asm> <output.bin>): assembles a Z80 program with Debian's z80asm at build
# time. List <output.bin> among a target's sources (or DEPENDS) to have it made.
find_program(Z80ASM_EXECUTABLE z80asm REQUIRED)

function(z80_assemble source output)
  get_filename_component(src "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(src_dir "${src}" DIRECTORY)
  add_custom_command(OUTPUT "${output}"
    COMMAND ${Z80ASM_EXECUTABLE} -I "${src_dir}" -o "${output}" "${src}"
    DEPENDS "${src}" ${ARGN}
    COMMENT "Assembling ${source}"
    VERBATIM)
endfunction()
