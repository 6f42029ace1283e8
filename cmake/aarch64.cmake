# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Cross-building for 64-bit Arm Linux with Debian's cross compiler; the tests
# run every program under qemu-user, with the cross C library's folder as
# its root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
find_program(QUABEL_QEMU qemu-aarch64)
if(QUABEL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUABEL_QEMU} -L /usr/aarch64-linux-gnu)
endif()
