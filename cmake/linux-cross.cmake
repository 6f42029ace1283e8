# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Cross-building for another Linux processor with Debian's cross compilers;
# the tests run every program under qemu-user, with the cross C library's
# folder as its root, unless the machine's kernel runs them itself
# (cmake/runner.cmake chooses). Included by a processor's toolchain file,
# which sets CMAKE_SYSTEM_PROCESSOR, QUABEL_TRIPLET (i686-linux-gnu, ...)
# and, where qemu-user has the processor, QUABEL_QEMU_NAME; without it, the
# programs run only where the machine itself runs them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QUABEL_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUABEL_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${QUABEL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
if(QUABEL_QEMU_NAME)
  find_program(QUABEL_QEMU ${QUABEL_QEMU_NAME})
endif()
if(QUABEL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUABEL_QEMU} -L /usr/${QUABEL_TRIPLET})
endif()
