# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit LoongArch Linux on musl, static and position-independent.
set(CMAKE_SYSTEM_PROCESSOR loongarch64)
set(QUABEL_MUSL_TRIPLET loongarch64-linux-musl)
set(QUABEL_TRIPLET loongarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
