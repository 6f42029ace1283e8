# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# 64-bit SPARC Linux (Debian's sparc64 port).
set(CMAKE_SYSTEM_PROCESSOR sparc64)
set(QUABEL_TRIPLET sparc64-linux-gnu)
set(QUABEL_QEMU_NAME qemu-sparc64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
