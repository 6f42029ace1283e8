# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit Arm Linux on musl, static and position-independent.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUABEL_MUSL_TRIPLET aarch64-linux-musl)
set(QUABEL_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
