# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit Alpha Linux (Debian's alpha port).
set(CMAKE_SYSTEM_PROCESSOR alpha)
set(QUABEL_TRIPLET alpha-linux-gnu)
set(QUABEL_QEMU_NAME qemu-alpha)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
