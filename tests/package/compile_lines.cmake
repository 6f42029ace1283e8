# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Prints the command of each compile in a build's compile_commands.json, a
# line each, read as the JSON that CMake writes (its "command", or its
# "arguments" joined by spaces); fails where the file has none.
# Usage: cmake -DCOMMANDS=build/compile_commands.json -P compile_lines.cmake
file(READ "${COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
if(count EQUAL 0)
  message(FATAL_ERROR "${COMMANDS}: no compile")
endif()
math(EXPR last "${count} - 1")
set(lines "")
foreach(index RANGE ${last})
  string(JSON command ERROR_VARIABLE none GET "${commands}" ${index} command)
  if(none)
    string(JSON arguments GET "${commands}" ${index} arguments)
    string(JSON length LENGTH "${arguments}")
    math(EXPR end "${length} - 1")
    set(command "")
    foreach(at RANGE ${end})
      string(JSON argument GET "${arguments}" ${at})
      string(APPEND command " ${argument}")
    endforeach()
    string(STRIP "${command}" command)
  endif()
  string(APPEND lines "${command}\n")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${lines}")
