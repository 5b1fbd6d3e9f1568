# z80_assemble(<source.asm> <output.bin> [INCLUDE_DIRS dir...] [DEPENDS file...]): assembles a Z80
# program with Debian's z80asm at build time. The source's own folder is always searched for
# include files. List <output.bin> among a target's sources (or DEPENDS) to have it made.
find_program(Z80ASM_EXECUTABLE z80asm REQUIRED)

function(z80_assemble source output)
  cmake_parse_arguments(Z "" "" "INCLUDE_DIRS;DEPENDS" ${ARGN})
  get_filename_component(src "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(src_dir "${src}" DIRECTORY)
  set(include_args -I "${src_dir}")
  foreach(dir ${Z_INCLUDE_DIRS})
    list(APPEND include_args -I "${dir}")
  endforeach()
  add_custom_command(OUTPUT "${output}"
    COMMAND ${Z80ASM_EXECUTABLE} ${include_args} -o "${output}" "${src}"
    DEPENDS "${src}" ${Z_DEPENDS}
    COMMENT "Assembling ${source}"
    VERBATIM)
endfunction()
