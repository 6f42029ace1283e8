# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# x86-64 Linux with 32-bit pointers (the x32 ABI, Debian's x32 port). No
# qemu-user runs its programs: a 64-bit x86 kernel does, where it was built
# and started with x32 support, as Debian's amd64 kernel is in its guest.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUABEL_TRIPLET x86_64-linux-gnux32)
set(QUABEL_KERNEL amd64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
