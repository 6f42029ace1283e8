# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The totals of a coverage export (llvm-cov export -summary-only, JSON), a
# line each: "lines", "branches" and "mcdc", each with its count and how
# many of it were covered; fails where the export lacks one.
# Usage: cmake -DEXPORT=build-coverage/coverage.json -P totals.cmake
file(READ "${EXPORT}" export)
set(lines "")
foreach(kind lines branches mcdc)
  string(JSON count ERROR_VARIABLE missing GET "${export}" data 0 totals ${kind} count)
  string(JSON covered ERROR_VARIABLE missing_too GET "${export}" data 0 totals ${kind} covered)
  if(missing OR missing_too)
    message(FATAL_ERROR "${EXPORT}: no total of ${kind}: ${missing}${missing_too}")
  endif()
  string(APPEND lines "${kind} ${count} ${covered}\n")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${lines}")
