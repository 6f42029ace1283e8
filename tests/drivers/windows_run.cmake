# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Runs the Windows build under its emulator and checks the bytes of the
# platform's text mode: every line end as carriage return and line feed.
# Usage: cmake -DEMULATOR=wine -DPROGRAM=quabel.exe -DCASE=normal|full|<probe>
#              -DEXPECTED=expected_output.txt -DFAULT_REPORTS=expected_fault_reports.txt
#              -DREPORT_FORM=report_form.txt -DWORK=dir -P windows_run.cmake
# The other cases run the fault probe, which faults as its case says; the
# float case traps a processor's floating-point fault, the bus case raises
# an in-page error itself, and debug_output raises the exception that
# OutputDebugStringA raises, which the platform handles: no report.
set(ENV{WINEDEBUG} -all)
# The tools' words are read as they print them in the C locale, whatever
# the caller's language.
set(ENV{LC_ALL} C)
unset(ENV{LANGUAGE})
file(MAKE_DIRECTORY ${WORK})
set(out ${WORK}/${CASE}.out)
set(err ${WORK}/${CASE}.err)
if(CASE STREQUAL "full")
  set(out /dev/full)
endif()
# The form of a report, in the platform's text mode (every line end a
# carriage return and a line feed), and of a location.
file(STRINGS ${REPORT_FORM} form_lines REGEX "^[^#]")
list(GET form_lines 0 report_form)
list(GET form_lines 1 location_form)
string(REPLACE "\\n" "\r\n" report_form "${report_form}")
function(report_of variable name message)
  string(REPLACE "NAME" "${name}" report "${report_form}")
  string(REPLACE "MESSAGE" "${message}" report "${report}")
  set(${variable} "${report}" PARENT_SCOPE)
endfunction()
# The probe's report, from the fixture's lines "NAME : message <= case
# case ..." ("none": no report).
file(STRINGS ${FAULT_REPORTS} fault_lines REGEX " <= ")
foreach(line IN LISTS fault_lines)
  string(REGEX MATCH "^(.*) <= (.*)$" line "${line}")
  set(report "${CMAKE_MATCH_1}")
  string(REPLACE " " ";" cases "${CMAKE_MATCH_2}")
  list(FIND cases "${CASE}" at)
  if(at GREATER -1)
    set(ENV{QUABEL_PROBE} ${CASE})
    set(fault_report "")
    if(report MATCHES "^(.*) : (.*)$")
      report_of(fault_report "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
  endif()
endforeach()
# From Wine 10 on, a stack overflow that leaves Wine no room below the stack
# pointer for the exception's record ends the thread inside Wine, before any
# handler of the program's can run (512-byte frames do so). Wine's own error
# says so; the case is then skipped, with that error as reason. Wine 8 runs
# the handler in every case, and there the case must pass: the same error
# then means that the program's own handling ran out of stack.
if(CASE MATCHES "^(recurse|calls|large_frames)$")
  set(ENV{WINEDEBUG} -all,err+virtual)
endif()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} INPUT_FILE /dev/null OUTPUT_FILE ${out} ERROR_FILE ${err}
                RESULT_VARIABLE status)
file(STRINGS ${err} wine_error REGEX "err:virtual:virtual_setup_exception stack overflow")
execute_process(COMMAND ${EMULATOR} --version OUTPUT_VARIABLE wine_version)
string(REGEX MATCH "[0-9]+" wine_major "${wine_version}")
if(wine_error AND wine_major GREATER_EQUAL 10)
  string(REGEX REPLACE "^[0-9a-f]+:" "" wine_error "${wine_error}")
  message("skipped: Wine ended the thread before any handler could run: ${wine_error}")
  return()
endif()

# Compared as hexadecimal: file(READ) as text would drop carriage returns.
function(expect_bytes what file wanted)
  file(READ ${file} got HEX)
  string(HEX "${wanted}" wanted_hex)
  if(NOT got STREQUAL wanted_hex)
    message(FATAL_ERROR "${CASE}: ${what} is ${got}, expected ${wanted_hex}")
  endif()
endfunction()

function(expect what got wanted)
  if(NOT got STREQUAL wanted)
    message(FATAL_ERROR "${CASE}: ${what} is '${got}', expected '${wanted}'")
  endif()
endfunction()

if(CASE STREQUAL "normal")
  file(READ ${EXPECTED} wanted)
  string(REPLACE "\n" "\r\n" wanted "${wanted}")
  expect_bytes("standard output" ${out} "${wanted}")
  expect_bytes("standard error" ${err} "")
  expect("exit status" "${status}" "0")
elseif(CASE STREQUAL "full")
  # The report of the refused write, its location's line in digits.
  file(READ ${err} got HEX)
  report_of(report QUABEL.TEXT_FILES.DEVICE_ERROR "${location_form}")
  string(REGEX MATCH "^(.*)LINE(.*)$" report "${report}")
  string(HEX "${CMAKE_MATCH_1}" head)
  string(HEX "${CMAKE_MATCH_2}" tail)
  if(NOT got MATCHES "^${head}(3[0-9])+${tail}$")
    message(FATAL_ERROR "full: standard error is ${got}")
  endif()
  expect("exit status" "${status}" "1")
else()
  # The probe's line, ended; then the fault's report and status 1, or, for an
  # exception that the platform handles, nothing and status 0.
  expect_bytes("standard output" ${out} "partial\r\n")
  expect_bytes("standard error" ${err} "${fault_report}")
  if(fault_report STREQUAL "")
    expect("exit status" "${status}" "0")
  else()
    expect("exit status" "${status}" "1")
  endif()
endif()
