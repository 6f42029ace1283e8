# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 32-bit x86 Linux. Its programs run under qemu-i386 too: a 64-bit kernel
# built without 32-bit support, such as this project's machines have, cannot
# run them itself. The preset links every program static and
# position-independent: under Debian 12's qemu-i386 the child of a fork dies
# in a dynamically linked 32-bit program, and the tests fork.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUABEL_TRIPLET i686-linux-gnu)
set(QUABEL_QEMU_NAME qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
