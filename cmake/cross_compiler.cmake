# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The compiler of QUABEL_TRIPLET, which a toolchain file names: where it is
# not installed, the configure fails naming Debian's package of it, as the
# scripts derive it (scripts/processors.sh), rather than with CMake's own
# words, which name only the program. Included by linux-cross.cmake and
# musl.cmake.
find_program(QUABEL_TRIPLET_COMPILER ${QUABEL_TRIPLET}-g++)
if(NOT QUABEL_TRIPLET_COMPILER)
  execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/processors.sh --compiler ${QUABEL_TRIPLET}
    OUTPUT_VARIABLE line OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  string(REGEX REPLACE "^[^ ]+ " "" package "${line}")
  if(NOT status EQUAL 0 OR package STREQUAL "")
    message(FATAL_ERROR "this system has no ${QUABEL_TRIPLET}-g++, and scripts/processors.sh cannot name its package")
  endif()
  message(FATAL_ERROR "this system has no ${QUABEL_TRIPLET}-g++, the compiler that the toolchain file names: "
    "apt-get install ${package}")
endif()
