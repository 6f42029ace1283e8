# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit little-endian MIPS Linux on musl, static and position-independent.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(QUABEL_MUSL_TRIPLET mips64el-linux-musl)
set(QUABEL_TRIPLET mips64el-linux-gnuabi64)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
