# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Holds cmake/hardening_gaps.txt to the compiler of a build: each
# protection that the compiler lacks on this processor is a row of the
# list, and each row that names this processor and compiler is a
# protection that the compiler lacks. The configure takes whatever the
# compiler has and only reports it; this is where a list gone stale fails,
# with the row to mend and how.
# Reads the settings that the build of the program writes: PROCESSOR,
# COMPILER and COMPILER_VERSION, and for STACK_PROTECTOR and STACK_CLASH
# whether the switch changes the code, the reason that the list gives
# (_GAP) and its row (_GAP_LINE); HARDENING_LOGS holds what the compiler
# said of each switch.
# Usage: cmake -DSETTINGS=build/program_file_settings.cmake -P hardening_gaps.cmake
include(${SETTINGS})
set(switch_STACK_PROTECTOR -fstack-protector-strong)
set(switch_STACK_CLASH -fstack-clash-protection)
set(name_STACK_PROTECTOR stack-protector)
set(name_STACK_CLASH stack-clash)
string(REGEX MATCH "^[0-9]+" major "${COMPILER_VERSION}")
set(faults "")
foreach(kind STACK_PROTECTOR STACK_CLASH)
  set(switch ${switch_${kind}})
  if(${kind} AND ${kind}_GAP_LINE)
    string(APPEND faults "\n  ${switch} protects this ${PROCESSOR} code (${COMPILER} ${COMPILER_VERSION}), and "
      "cmake/hardening_gaps.txt says it does not, in the row\n    ${${kind}_GAP_LINE}\n  "
      "Give that row's compiler as \"${COMPILER} < ${major}\", or take ${PROCESSOR} out of its processors.")
  elseif(NOT ${kind} AND NOT ${kind}_GAP_LINE)
    file(READ ${HARDENING_LOGS}/${name_${kind}}.log words)
    string(STRIP "${words}" words)
    if(words)
      set(words "It refused the switch:\n${words}")
    else()
      set(words "It took the switch, and left the code as it was.")
    endif()
    string(APPEND faults "\n  ${switch} does not protect this ${PROCESSOR} code (${COMPILER} ${COMPILER_VERSION}), "
      "and cmake/hardening_gaps.txt does not say why. Add a row such as\n    "
      "${name_${kind}} | ${PROCESSOR} | ${COMPILER} | WHY\n  ${words}")
  elseif(${kind})
    message(STATUS "${switch}: had")
  else()
    message(STATUS "${switch}: not had, as the list says: ${${kind}_GAP}")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "the list of hardening gaps does not agree with this compiler:${faults}")
endif()
