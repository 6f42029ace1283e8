# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Who runs the programs of a build for another Linux processor, chosen once,
# before any target, so that every test follows the choice; the configure
# says which it made and why:
# - this machine itself, where its kernel runs the processor's programs (an
#   x86-64 kernel built with 32-bit support runs i686's), which a program
#   built as the build's are and started here tells; only a processor of
#   the machine's own family is tried, since a kernel may hand another's
#   program to an emulator of its own (binfmt_misc);
# - else the qemu-user that the processor's toolchain file names, which must
#   be here: a build that names one it cannot find fails;
# - else nobody (x32 where the kernel has no x32): the tests that would run
#   a program are each a skip with the reason, QUABEL_CANNOT_RUN.
set(QUABEL_CANNOT_RUN "")
if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
set(own_family "")
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64)$")
  set(own_family "^(i[3-6]86|x86_64)$")
elseif(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(own_family "^(arm|aarch64)$")
endif()
set(why "it is not of this machine's family of processors (${CMAKE_HOST_SYSTEM_PROCESSOR})")
set(runs_here OFF)
if(own_family AND CMAKE_SYSTEM_PROCESSOR MATCHES "${own_family}")
  set(run_probe ${PROJECT_BINARY_DIR}/run_probe)
  file(WRITE ${run_probe}.cpp "int main() { return 0; }\n")
  set(linked_as_the_build "")
  if(QUABEL_STATIC_PIE)
    set(linked_as_the_build LINK_OPTIONS -static-pie)
  endif()
  try_compile(built ${PROJECT_BINARY_DIR}/run_probe_build ${run_probe}.cpp ${linked_as_the_build}
    OUTPUT_VARIABLE words COPY_FILE ${run_probe})
  if(NOT built)
    message(FATAL_ERROR "a program for ${QUABEL_TRIPLET} cannot be built here:\n${words}")
  endif()
  # The shell names what the system said.
  execute_process(COMMAND sh -c "exec ${run_probe}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE why)
  string(REGEX REPLACE "^.*: |\n$" "" why "${why}")
  if(status EQUAL 0)
    set(runs_here ON)
  elseif(why STREQUAL "")
    set(why "status ${status}")
  endif()
endif()
if(runs_here)
  set(CMAKE_CROSSCOMPILING_EMULATOR "")
  message(STATUS "runner: this machine, whose kernel runs ${QUABEL_TRIPLET} programs")
elseif(QUABEL_QEMU_NAME AND NOT QUABEL_QEMU)
  message(FATAL_ERROR "the toolchain file names ${QUABEL_QEMU_NAME}, which this machine does not have, and this "
    "machine does not run ${QUABEL_TRIPLET} programs itself: ${why}")
elseif(QUABEL_QEMU_NAME)
  message(STATUS "runner: ${QUABEL_QEMU}, since this machine does not run ${QUABEL_TRIPLET} programs itself: ${why}")
else()
  set(QUABEL_CANNOT_RUN "this machine does not run ${QUABEL_TRIPLET} programs: ${why}")
  message(STATUS "runner: none, and no emulator is named: ${QUABEL_CANNOT_RUN}")
  message(STATUS "not run: the tests that run a program: ${QUABEL_CANNOT_RUN}")
endif()
