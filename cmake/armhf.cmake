# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 32-bit Arm Linux with hardware floating point (ARMv7, Debian's armhf).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUABEL_TRIPLET arm-linux-gnueabihf)
set(QUABEL_QEMU_NAME qemu-arm)
set(QUABEL_KERNEL arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
