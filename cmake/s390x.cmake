# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit IBM Z Linux, big-endian (Debian's s390x).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QUABEL_TRIPLET s390x-linux-gnu)
set(QUABEL_QEMU_NAME qemu-s390x)
set(QUABEL_KERNEL s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
