# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit RISC-V Linux on musl, static and position-independent.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(QUABEL_MUSL_TRIPLET riscv64-linux-musl)
set(QUABEL_TRIPLET riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
