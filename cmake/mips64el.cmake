# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit little-endian MIPS Linux (MIPS64 release 2, the n64 ABI, Debian's mips64el).
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(QUABEL_TRIPLET mips64el-linux-gnuabi64)
set(QUABEL_QEMU_NAME qemu-mips64el)
set(QUABEL_KERNEL mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
