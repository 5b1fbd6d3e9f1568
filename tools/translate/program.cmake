# quillon_translated_program(TARGET GAME ROMS [MISSES] [BIOS_PATH] [TRANSLATOR] [DEPENDS]
# [WARNINGS_AS_ERRORS]): translates the ROM set in ROMS (with the misses lists MISSES) for GAME
# at build time, into the build tree, and builds the program TARGET from the result, linked
# with the runtime. TRANSLATOR is the translator target (quillon-translate by default); DEPENDS
# lists what the ROM set is made by, when it is built too. The generated units are compiled
# with warnings on but never as errors, since a user's ROM set must build whatever the
# compiler says of its code; our own programs pass WARNINGS_AS_ERRORS, so that a warning in
# generated code fails our build (with QUILLON_WERROR, the default) rather than a user's.
function(quillon_translated_program target)
  cmake_parse_arguments(P "WARNINGS_AS_ERRORS" "GAME;ROMS;BIOS_PATH;TRANSLATOR" "MISSES;DEPENDS"
    ${ARGN})
  if(NOT P_TRANSLATOR)
    set(P_TRANSLATOR quillon-translate)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_program)
  set(files entry_table.cpp game.cpp main.cpp)
  foreach(u RANGE 1 16)
    if(u LESS 10)
      list(APPEND files unit0${u}.cpp)
    else()
      list(APPEND files unit${u}.cpp)
    endif()
  endforeach()
  list(TRANSFORM files PREPEND ${out}/ OUTPUT_VARIABLE sources)
  set(args --rom-path ${P_ROMS} --out ${out} --game ${P_GAME})
  if(P_BIOS_PATH)
    list(APPEND args --bios-path ${P_BIOS_PATH})
  endif()
  foreach(m ${P_MISSES})
    list(APPEND args --misses ${m})
  endforeach()
  # The translator rewrites only the files whose content changed, so a stamp is the output and
  # the program's files are by-products: a new misses round recompiles only what it touched.
  add_custom_command(OUTPUT ${out}/stamp
    BYPRODUCTS ${sources}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${P_TRANSLATOR} ${args}
    COMMAND ${CMAKE_COMMAND} -E touch ${out}/stamp
    DEPENDS ${P_TRANSLATOR} ${P_MISSES} ${P_DEPENDS}
    COMMENT "Translating the 68000 program of ${target}")
  add_custom_target(${target}_translation DEPENDS ${out}/stamp)
  add_executable(${target} ${sources})
  if(NOT P_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Wno-error)
  endif()
  add_dependencies(${target} ${target}_translation)
  target_link_libraries(${target} PRIVATE quillon_runtime)
endfunction()
