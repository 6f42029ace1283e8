# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit LoongArch Linux (LA64, Debian's loong64), its programs run under
# Debian's loong64 kernel, from the archive's development suite, else under
# qemu-loongarch64.
set(CMAKE_SYSTEM_PROCESSOR loongarch64)
set(QUABEL_TRIPLET loongarch64-linux-gnu)
set(QUABEL_QEMU_NAME qemu-loongarch64)
set(QUABEL_KERNEL loong64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
