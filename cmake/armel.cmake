# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 32-bit Arm Linux with floating point in software (ARMv5T, Debian's armel).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUABEL_TRIPLET arm-linux-gnueabi)
set(QUABEL_QEMU_NAME qemu-arm)
set(QUABEL_KERNEL arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
