# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit LoongArch Linux (LA64, Debian's loong64), its programs run under qemu-loongarch64.
# Debian's loong64 kernel is in its development suite alone, which the
# archive that this project installs from does not name: no kernel here.
set(CMAKE_SYSTEM_PROCESSOR loongarch64)
set(QUABEL_TRIPLET loongarch64-linux-gnu)
set(QUABEL_QEMU_NAME qemu-loongarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
