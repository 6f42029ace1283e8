# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# SuperH SH-4 Linux, little-endian (Debian's sh4 port).
set(CMAKE_SYSTEM_PROCESSOR sh4)
set(QUABEL_TRIPLET sh4-linux-gnu)
set(QUABEL_QEMU_NAME qemu-sh4)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
