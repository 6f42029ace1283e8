# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 32-bit big-endian POWER Linux (Debian's powerpc port).
set(CMAKE_SYSTEM_PROCESSOR ppc)
set(QUABEL_TRIPLET powerpc-linux-gnu)
set(QUABEL_QEMU_NAME qemu-ppc)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
