# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# A table of the tree, read by its one reader, scripts/table.sh:
# quabel_table(PREFIX FILE [FIELD=VALUE ...] FIELD ...) sets PREFIX_ROWS to
# the numbers, from 1, of the rows whose fields have the values given (empty
# where none has), and PREFIX_N_FIELD to each field asked for of row N. The rows are taken
# apart here rather than as a list, since a field may hold a ";". A table
# that the reader refuses fails the configure with its words, and the
# configure runs again when the table changes.
function(quabel_table prefix file)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/table.sh ${file} ${ARGN}
    OUTPUT_VARIABLE rows ERROR_VARIABLE words RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${words}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  set(asked "")
  foreach(argument IN LISTS ARGN)
    if(NOT argument MATCHES "=")
      list(APPEND asked ${argument})
    endif()
  endforeach()
  set(count 0)
  set(numbers "")
  while(NOT rows STREQUAL "")
    string(FIND "${rows}" "\n" end)
    string(SUBSTRING "${rows}" 0 ${end} row)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${rows}" ${end} -1 rows)
    math(EXPR count "${count} + 1")
    list(APPEND numbers ${count})
    foreach(name IN LISTS asked)
      string(FIND "${row}" "\t" end)
      if(end EQUAL -1)
        set(value "${row}")
        set(row "")
      else()
        string(SUBSTRING "${row}" 0 ${end} value)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${row}" ${end} -1 row)
      endif()
      set(${prefix}_${count}_${name} "${value}" PARENT_SCOPE)
    endforeach()
  endwhile()
  set(${prefix}_ROWS "${numbers}" PARENT_SCOPE)
endfunction()
