# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit LoongArch Linux (LA64, Debian's loong64), whose kernel comes from
# the archive's development suite.
set(CMAKE_SYSTEM_PROCESSOR loongarch64)
set(QUABEL_TRIPLET loongarch64-linux-gnu)
set(QUABEL_QEMU_NAME qemu-loongarch64)
set(QUABEL_KERNEL loong64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
