# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit RISC-V Linux (RV64GC, Debian's riscv64).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(QUABEL_TRIPLET riscv64-linux-gnu)
set(QUABEL_QEMU_NAME qemu-riscv64)
set(QUABEL_KERNEL riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
