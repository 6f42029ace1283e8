# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Cross-building for 64-bit Windows with the MinGW-w64 toolchain; the tests
# run the executables under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The tests need Wine, which they run as tests/drivers/wine.sh runs it; a
# build for a release does not.
find_program(QUABEL_WINE NAMES wine wine64)
if(QUABEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/drivers/wine.sh)
endif()
