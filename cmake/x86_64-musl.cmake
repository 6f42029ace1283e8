# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit x86 Linux on musl, static and position-independent.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUABEL_MUSL_TRIPLET x86_64-linux-musl)
set(QUABEL_TRIPLET x86_64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
