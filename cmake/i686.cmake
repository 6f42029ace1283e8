# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Cross-building for 32-bit x86 Linux with Debian's cross compiler. The tests
# run every program under qemu-user, with the cross C library's folder as its
# root: a 64-bit kernel built without 32-bit support, such as this project's
# machines have, cannot run the target's code itself. The preset links every
# program static and position-independent: under Debian 12's qemu-i386 the
# child of a fork dies in a dynamically linked 32-bit program, and the tests
# fork.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
find_program(QUABEL_QEMU qemu-i386)
if(QUABEL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUABEL_QEMU} -L /usr/i686-linux-gnu)
endif()
