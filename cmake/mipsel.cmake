# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 32-bit little-endian MIPS Linux (MIPS32 release 2, Debian's mipsel).
set(CMAKE_SYSTEM_PROCESSOR mips)
set(QUABEL_TRIPLET mipsel-linux-gnu)
set(QUABEL_QEMU_NAME qemu-mipsel)
set(QUABEL_KERNEL mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
