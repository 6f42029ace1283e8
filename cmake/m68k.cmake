# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Motorola 68000 Linux, 68020 and later (Debian's m68k port).
set(CMAKE_SYSTEM_PROCESSOR m68k)
set(QUABEL_TRIPLET m68k-linux-gnu)
set(QUABEL_QEMU_NAME qemu-m68k)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
