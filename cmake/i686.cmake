# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 32-bit x86 Linux; cmake/runner.cmake chooses who runs its tests' programs
# (this machine, where its kernel runs them). The preset links every program static and
# position-independent: the machine needs no 32-bit C library, and under
# Debian 12's qemu-i386 the child of a fork dies in a dynamically linked
# 32-bit program, and the tests fork.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUABEL_TRIPLET i686-linux-gnu)
set(QUABEL_QEMU_NAME qemu-i386)
set(QUABEL_KERNEL amd64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
