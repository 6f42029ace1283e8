# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 32-bit big-endian MIPS Linux (MIPS32 release 2).
set(CMAKE_SYSTEM_PROCESSOR mips)
set(QUABEL_TRIPLET mips-linux-gnu)
set(QUABEL_QEMU_NAME qemu-mips)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
