# Reads the shipped executable: the C library must be its only run-time
# library, and none of the test-only seams or probes may be in it.
# Usage: cmake -DPROGRAM=path/to/quabel -P program_file.cmake
execute_process(COMMAND readelf --dynamic --wide ${PROGRAM}
                OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
if(NOT needed STREQUAL "Shared library: [libc.so.6]")
  message(FATAL_ERROR "needed libraries are '${needed}', not the C library alone")
endif()

execute_process(COMMAND readelf --syms --wide ${PROGRAM} OUTPUT_VARIABLE symbols)
file(STRINGS ${PROGRAM} hooks REGEX "QUABEL_SEAM|QUABEL_PROBE|__wrap_")
string(REGEX MATCH "__wrap_|__real_" wrapped "${symbols}")
if(hooks OR wrapped)
  message(FATAL_ERROR "test hooks in the shipped program: ${hooks} ${wrapped}")
endif()
message(STATUS "${PROGRAM}: needs ${needed}; no test hooks")
