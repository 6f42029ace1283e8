# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Runs a program under valgrind's memcheck and fails on any error it finds,
# leaks included (but for the cells, which live until the process ends).
# Usage: cmake -DVALGRIND=valgrind -DPROGRAM=... -DCASE=normal|full_device|heap_exhausted
#              -DSUPPRESSIONS=... -DWORK=dir -P memcheck.cmake
file(MAKE_DIRECTORY ${WORK})
# The tools' words are read as they print them in the C locale, whatever
# the caller's language.
set(ENV{LC_ALL} C)
unset(ENV{LANGUAGE})
set(log ${WORK}/${CASE}.log)
set(out ${WORK}/${CASE}.out)
set(wanted_status 1)
if(CASE STREQUAL "normal")
  set(wanted_status 0)
elseif(CASE STREQUAL "full_device")
  set(out /dev/full)
elseif(CASE STREQUAL "heap_exhausted")
  set(ENV{QUABEL_SEAM_FAIL_ALLOC} 2)
endif()
execute_process(
  COMMAND ${VALGRIND} --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all
    --errors-for-leak-kinds=all --track-fds=no --suppressions=${SUPPRESSIONS} --log-file=${log} ${PROGRAM}
  INPUT_FILE /dev/null OUTPUT_FILE ${out} ERROR_FILE ${WORK}/${CASE}.err RESULT_VARIABLE status)
file(READ ${log} report)
if(NOT status EQUAL wanted_status OR NOT report MATCHES "ERROR SUMMARY: 0 errors")
  message(FATAL_ERROR "${CASE}: exit status ${status} (wanted ${wanted_status})\n${report}")
endif()
string(REGEX MATCH "ERROR SUMMARY: [^\n]*" summary "${report}")
message(STATUS "${CASE}: exit status ${status}, ${summary}")
