# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit big-endian POWER Linux, the ELFv1 ABI (Debian's ppc64 port).
set(CMAKE_SYSTEM_PROCESSOR ppc64)
set(QUABEL_TRIPLET powerpc64-linux-gnu)
set(QUABEL_QEMU_NAME qemu-ppc64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
