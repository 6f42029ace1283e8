# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 32-bit Arm Linux, hard float on musl, static and position-independent.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUABEL_MUSL_TRIPLET arm-linux-musleabihf)
set(QUABEL_TRIPLET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
