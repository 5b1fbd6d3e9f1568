# The execution core's sources and the flat-bus test doubles, compiled straight into the exec
# tests and the exec benchmark.
get_filename_component(EXEC_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(EXEC_SOURCES
  ${EXEC_ROOT}/exec/cpu.cpp
  ${EXEC_ROOT}/exec/dispatch.cpp
  ${EXEC_ROOT}/exec/services.cpp
  ${EXEC_ROOT}/exec/interp_bridge.cpp
  ${EXEC_ROOT}/exec/verify.cpp
  ${EXEC_ROOT}/exec/profile.cpp
  ${EXEC_ROOT}/exec/misses_list.cpp)
set(EXEC_BUS_FAKES
  ${EXEC_ROOT}/tests/exec/fake_bus.cpp
  ${EXEC_ROOT}/tests/exec/fake_devices.cpp)
