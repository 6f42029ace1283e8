# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Cross-building for another Linux processor with Debian's cross compilers.
# Included by a processor's toolchain file, which sets
# CMAKE_SYSTEM_PROCESSOR, QUABEL_TRIPLET (i686-linux-gnu, ...), where
# qemu-user has the processor QUABEL_QEMU_NAME, and where Debian has a
# kernel for it QUABEL_KERNEL (a row of cmake/kernels.txt). Who runs the
# tests' programs, a build with tests chooses (cmake/runner.cmake).
set(CMAKE_SYSTEM_NAME Linux)
include(${CMAKE_CURRENT_LIST_DIR}/cross_compiler.cmake)
set(CMAKE_C_COMPILER ${QUABEL_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUABEL_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${QUABEL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
