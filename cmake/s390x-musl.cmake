# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit IBM Z Linux on musl, static and position-independent.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QUABEL_MUSL_TRIPLET s390x-linux-musl)
set(QUABEL_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
