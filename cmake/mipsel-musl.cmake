# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 32-bit little-endian MIPS Linux on musl, static and position-independent.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(QUABEL_MUSL_TRIPLET mipsel-linux-musl)
set(QUABEL_TRIPLET mipsel-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
