# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 32-bit x86 Linux on musl, static and position-independent.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUABEL_MUSL_TRIPLET i386-linux-musl)
set(QUABEL_TRIPLET i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
