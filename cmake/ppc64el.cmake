# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit little-endian POWER Linux (POWER8 and later, Debian's ppc64el).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(QUABEL_TRIPLET powerpc64le-linux-gnu)
set(QUABEL_QEMU_NAME qemu-ppc64le)
set(QUABEL_KERNEL ppc64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
