# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 32-bit PA-RISC Linux, whose stack grows up (Debian's hppa port).
set(CMAKE_SYSTEM_PROCESSOR parisc)
set(QUABEL_TRIPLET hppa-linux-gnu)
set(QUABEL_QEMU_NAME qemu-hppa)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
