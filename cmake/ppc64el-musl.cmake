# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit little-endian POWER Linux on musl, static and position-independent.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(QUABEL_MUSL_TRIPLET powerpc64le-linux-musl)
set(QUABEL_TRIPLET powerpc64le-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
