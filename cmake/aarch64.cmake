# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit Arm Linux.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUABEL_TRIPLET aarch64-linux-gnu)
set(QUABEL_QEMU_NAME qemu-aarch64)
set(QUABEL_KERNEL arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
