# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit big-endian MIPS Linux (MIPS64 release 2, the n64 ABI).
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(QUABEL_TRIPLET mips64-linux-gnuabi64)
set(QUABEL_QEMU_NAME qemu-mips64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
