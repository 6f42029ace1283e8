# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Linux with musl as the C library (Debian's musl-dev, of the processor's
# own architecture), every program linked static and position-independent:
# it needs no loader and no shared library. Included by a processor's musl
# toolchain file, which sets CMAKE_SYSTEM_PROCESSOR, QUABEL_MUSL_TRIPLET
# (the folder of musl's files: x86_64-linux-musl, ...) and QUABEL_TRIPLET
# (the GNU triplet whose GCC builds for the processor: the system's own,
# x86_64-linux-gnu, or a cross compiler's, such as s390x-linux-gnu). Of the
# GCC's C++ library only the headers are used (string_view, limits,
# algorithm), since the program links no C++ run-time library.
set(CMAKE_SYSTEM_NAME Linux)
include(${CMAKE_CURRENT_LIST_DIR}/cross_compiler.cmake)
set(CMAKE_C_COMPILER ${QUABEL_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUABEL_TRIPLET}-g++)
set(QUABEL_MUSL_INCLUDE /usr/include/${QUABEL_MUSL_TRIPLET})
set(QUABEL_MUSL_LIB /usr/lib/${QUABEL_MUSL_TRIPLET})

function(quabel_gcc_file variable name)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=${name} OUTPUT_VARIABLE file
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${variable} ${file} PARENT_SCOPE)
endfunction()
# The compiler's own headers (stddef.h, stdarg.h), and the start and end
# files and support library that it links into every program.
quabel_gcc_file(gcc_include include)
quabel_gcc_file(gcc_crtbegin crtbeginS.o)
quabel_gcc_file(gcc_crtend crtendS.o)
quabel_gcc_file(gcc_support libgcc.a)
quabel_gcc_file(gcc_unwind libgcc_eh.a)

# The C++ library's header folders, as the compiler searches them.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -x c++ -E -v /dev/null OUTPUT_QUIET ERROR_VARIABLE search)
string(REGEX MATCHALL "\n (/[^\n]*/c\\+\\+/[^\n]*)" cxx_folders "${search}")
set(cxx_include "")
foreach(folder IN LISTS cxx_folders)
  string(STRIP "${folder}" folder)
  string(APPEND cxx_include " -isystem ${folder}")
endforeach()

# -nostdinc: glibc's headers are not to be found, only musl's. The C++
# library's headers come first, since they include the C library's after
# them. Its configuration for GNU/Linux asks glibc's version
# (__GLIBC_PREREQ), which musl, not being glibc, does not define: no version
# of glibc is there.
set(c_include "-nostdinc -isystem ${QUABEL_MUSL_INCLUDE} -isystem ${gcc_include}")
set(CMAKE_C_FLAGS_INIT "${c_include}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc${cxx_include} -isystem ${QUABEL_MUSL_INCLUDE} -isystem ${gcc_include} \"-D__GLIBC_PREREQ(a,b)=0\"")

# Linked by hand, with no file of glibc's: musl's rcrt1.o starts a static
# position-independent program and relocates it itself; libc.a is musl's.
# No loader is named, which GCC leaves out of -static-pie only on some
# processors. The C library and GCC's support libraries need each other on
# some processors (32-bit Arm's division calls raise, musl's raise the
# unwinder's personality routine): one group.
foreach(language C CXX)
  set(CMAKE_${language}_LINK_EXECUTABLE
    "<CMAKE_${language}_COMPILER> <FLAGS> <CMAKE_${language}_LINK_FLAGS> <LINK_FLAGS> -static-pie -nostdlib -Wl,--no-dynamic-linker ${QUABEL_MUSL_LIB}/rcrt1.o ${QUABEL_MUSL_LIB}/crti.o ${gcc_crtbegin} <OBJECTS> -o <TARGET> <LINK_LIBRARIES> -Wl,--start-group ${QUABEL_MUSL_LIB}/libc.a ${gcc_support} ${gcc_unwind} -Wl,--end-group ${gcc_crtend} ${QUABEL_MUSL_LIB}/crtn.o")
endforeach()

# Nothing of the build machine's own libraries is to be found.
set(CMAKE_FIND_ROOT_PATH ${QUABEL_MUSL_LIB})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
