# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The writes that make up a normal run's output, cut from the expected six
# lines as the program's description says it writes them: each operation
# hands its characters on in one call. A line that lists cells ends in
# integer fields of eleven characters (blanks, a minus sign for a negative
# number, digits): it goes out as its caption, each field, and its line end
# alone (fputc); every other line goes out whole with its line end. The tests
# in C++ and the Windows full-disk run read the same cut.
#
# quabel_expected_writes(FILE VARIABLE) sets VARIABLE to a list of writes,
# each "function,offset,length", offsets and lengths in characters of FILE.
function(quabel_expected_writes file variable)
  file(READ ${file} text)
  set(field_width 11)
  set(writes "")
  set(at 0)
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "${file}: its last line has no line end")
    endif()
    string(SUBSTRING "${text}" 0 ${end} line)
    math(EXPR rest "${end} + 1")
    string(SUBSTRING "${text}" ${rest} -1 text)
    # The fields, peeled off the line's end one by one.
    set(fields 0)
    string(LENGTH "${line}" caption)
    while(caption GREATER_EQUAL field_width)
      math(EXPR start "${caption} - ${field_width}")
      string(SUBSTRING "${line}" ${start} ${field_width} field)
      if(NOT field MATCHES "^ *-?[0-9]+$")
        break()
      endif()
      set(caption ${start})
      math(EXPR fields "${fields} + 1")
    endwhile()
    if(fields EQUAL 0)
      math(EXPR length "${end} + 1")
      list(APPEND writes "fwrite,${at},${length}")
      math(EXPR at "${at} + ${length}")
      continue()
    endif()
    if(caption GREATER 0)
      list(APPEND writes "fwrite,${at},${caption}")
      math(EXPR at "${at} + ${caption}")
    endif()
    foreach(_ RANGE 1 ${fields})
      list(APPEND writes "fwrite,${at},${field_width}")
      math(EXPR at "${at} + ${field_width}")
    endforeach()
    list(APPEND writes "fputc,${at},1")
    math(EXPR at "${at} + 1")
  endwhile()
  set(${variable} "${writes}" PARENT_SCOPE)
endfunction()
