# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Who runs the programs of a Linux build with tests, chosen once by its
# configure, before any target, so that every test follows the choice. The
# configure says which it made and why, and writes it into runner.txt in
# the build folder, where the test command reads it (a line "runner: KIND
# [WHAT]", a line "why: REASON", the reason it is not the kind before it,
# and a line "processor: NAME", QUABEL_PROCESSOR); the build's launcher
# runs a program by it (tests/drivers/launch.sh). A build for this machine's
# own processor is run by this machine; one for another processor:
# - "this machine", where its kernel runs the processor's programs (an
#   x86-64 kernel built with 32-bit support runs i686's), which a program
#   built as the build's are and started here tells; only a processor of
#   the machine's own family is tried, since a kernel may hand another's
#   program to an emulator of its own (binfmt_misc);
# - else "kernel NAME": Debian's kernel that the toolchain file names
#   (QUABEL_KERNEL, a row of cmake/kernels.txt), booted under qemu-system
#   once for the tests (tests/drivers/guest.sh), where this system's
#   archive has it: it must be unpacked (scripts/kernels.sh) and what boots
#   it here, or the configure fails, naming what is missing;
# - else "qemu-user PROGRAM", the qemu-user that the toolchain file names,
#   which must be here, where it runs a program of the processor's C
#   library;
# - else "none": the tests that would run a program are each a skip with
#   the reason, QUABEL_CANNOT_RUN.
# A build without tests runs none of its programs, and chooses nothing.
set(QUABEL_CANNOT_RUN "")
set(QUABEL_GUEST OFF)
if(NOT QUABEL_TESTS OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  set(QUABEL_RUNNER "this machine")
  file(WRITE ${PROJECT_BINARY_DIR}/runner.txt "runner: this machine\nwhy: \nprocessor: ${QUABEL_PROCESSOR}\n")
  return()
endif()

# A program built as the build's are, which each runner is tried with.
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

set(own_family "")
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64)$")
  set(own_family "^(i[3-6]86|x86_64)$")
elseif(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(own_family "^(arm|aarch64)$")
endif()
set(why "it is not of this machine's family of processors (${CMAKE_HOST_SYSTEM_PROCESSOR})")
set(runner "")
if(own_family AND CMAKE_SYSTEM_PROCESSOR MATCHES "${own_family}")
  # The shell names what the system said.
  execute_process(COMMAND sh -c "exec ${run_probe}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE why)
  string(REGEX REPLACE "^.*: |\n$" "" why "${why}")
  if(status EQUAL 0)
    set(runner "this machine")
  elseif(why STREQUAL "")
    set(why "status ${status}")
  endif()
endif()

# A tool that booting the kernel needs, from the installer's group, or the
# configure fails naming its package.
function(quabel_guest_needs tool package)
  if(tool MATCHES "^/")
    get_filename_component(name ${tool} NAME)
    find_program(found_${name} ${name} PATHS /usr/sbin /sbin)
    set(found ${found_${name}})
  else()
    find_program(found_${tool} ${tool})
    set(found ${found_${tool}})
  endif()
  if(NOT found)
    message(FATAL_ERROR "the toolchain file names Debian's ${QUABEL_KERNEL} kernel, which boots with ${tool}, "
      "which this machine does not have: apt-get install ${package}")
  endif()
endfunction()

set(not_kernel "its toolchain file names no kernel")
if(NOT runner AND QUABEL_KERNEL)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/kernels.sh --folder OUTPUT_VARIABLE kernels
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(QUABEL_GUEST_KERNEL ${kernels}/${QUABEL_KERNEL})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/kernels.txt)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/kernels.sh --row ${QUABEL_KERNEL}
    OUTPUT_VARIABLE fields ERROR_VARIABLE words RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the toolchain file names the kernel ${QUABEL_KERNEL}: ${words}")
  endif()
  # The row's fields, kernel_NAME, by the names of cmake/kernels.txt.
  string(REGEX REPLACE "\n$" "" fields "${fields}")
  string(REPLACE "\n" ";" fields "${fields}")
  foreach(field IN LISTS fields)
    string(REGEX MATCH "^([a-z_]+) (.*)$" matched "${field}")
    set(kernel_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endforeach()
  if(EXISTS ${QUABEL_GUEST_KERNEL}.none)
    file(READ ${QUABEL_GUEST_KERNEL}.none none)
    string(STRIP "${none}" not_kernel)
    string(APPEND why "; ${not_kernel} (${QUABEL_GUEST_KERNEL}.none)")
  elseif(NOT IS_DIRECTORY ${QUABEL_GUEST_KERNEL})
    message(FATAL_ERROR "the toolchain file names Debian's ${QUABEL_KERNEL} kernel, which is not unpacked in "
      "${QUABEL_GUEST_KERNEL}: bash scripts/kernels.sh ${QUABEL_PROCESSOR} unpacks it from this system's archive")
  else()
    quabel_table(needs ${PROJECT_SOURCE_DIR}/scripts/package_groups.txt "group=the kernels' tools" tool package)
    if(NOT needs_ROWS)
      message(FATAL_ERROR "scripts/package_groups.txt: no group \"the kernels' tools\", whose tools boot a kernel")
    endif()
    foreach(row IN LISTS needs_ROWS)
      quabel_guest_needs(${needs_${row}_tool} ${needs_${row}_package})
    endforeach()
    find_program(QUABEL_QEMU_SYSTEM ${kernel_qemu_system})
    if(NOT QUABEL_QEMU_SYSTEM)
      # Its package, or the first of those that the row gives that the
      # archive has.
      string(REPLACE "," ";" choices "${kernel_qemu_package}")
      list(POP_FRONT choices package)
      set(others "")
      if(choices)
        list(JOIN choices ", " others)
        set(others " (or, where the archive has none, ${others})")
      endif()
      message(FATAL_ERROR "the toolchain file names Debian's ${QUABEL_KERNEL} kernel, which runs under "
        "${kernel_qemu_system}, which this machine does not have: apt-get install ${package}${others}")
    endif()
    set(QUABEL_GUEST_DEVICE ${kernel_device})
    set(QUABEL_GUEST_BUS ${kernel_bus})
    set(QUABEL_GUEST_OPTIONS ${kernel_options})
    separate_arguments(QUABEL_GUEST_MACHINE UNIX_COMMAND "${kernel_machine}")
    separate_arguments(firmware UNIX_COMMAND "${kernel_firmware}")
    if(NOT firmware STREQUAL "-")
      list(GET firmware 0 firmware_file)
      list(GET firmware 1 firmware_package)
      if(NOT EXISTS ${firmware_file})
        message(FATAL_ERROR "the toolchain file names Debian's ${QUABEL_KERNEL} kernel, which its firmware "
          "${firmware_file} starts, which this machine does not have: apt-get install ${firmware_package}")
      endif()
      list(APPEND QUABEL_GUEST_MACHINE -bios ${firmware_file})
    endif()
    set(QUABEL_GUEST ON)
    set(runner "kernel ${QUABEL_KERNEL}")
    # The folder of the processor's libraries on a system of its own
    # (/lib/s390x-linux-gnu), which its loader searches first.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch OUTPUT_VARIABLE QUABEL_GUEST_MULTIARCH
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(QUABEL_GUEST_MULTIARCH STREQUAL "")
      set(QUABEL_GUEST_MULTIARCH -)
    endif()
  endif()
endif()

if(NOT runner AND QUABEL_QEMU_NAME)
  find_program(QUABEL_QEMU ${QUABEL_QEMU_NAME})
  if(NOT QUABEL_QEMU)
    message(FATAL_ERROR "the toolchain file names ${QUABEL_QEMU_NAME}, which this machine does not have "
      "(apt-get install qemu-user), and this machine does not run ${QUABEL_TRIPLET} programs itself: ${why}")
  endif()
  # A qemu-user that runs none of the C library's programs (Debian 12's
  # for sh4) runs no test either.
  execute_process(COMMAND ${QUABEL_QEMU} -L /usr/${QUABEL_TRIPLET} ${run_probe} RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    set(runner "qemu-user ${QUABEL_QEMU}")
    set(why "${not_kernel}")
  else()
    string(APPEND why "; this system's ${QUABEL_QEMU_NAME} cannot run a program of its C library (${status})")
  endif()
endif()

# QUABEL_RUNNER: the kind alone, which the build's launcher runs by.
set(QUABEL_RUNNER ${runner})
if(runner STREQUAL "this machine")
  set(CMAKE_CROSSCOMPILING_EMULATOR "")
  set(why "")
  message(STATUS "runner: this machine, whose kernel runs ${QUABEL_TRIPLET} programs")
elseif(QUABEL_GUEST)
  set(QUABEL_RUNNER kernel)
  set(QUABEL_GUEST_SPOOL ${PROJECT_BINARY_DIR}/guest)
  set(CMAKE_CROSSCOMPILING_EMULATOR bash ${PROJECT_SOURCE_DIR}/tests/drivers/guest.sh run ${QUABEL_GUEST_SPOOL})
  message(STATUS "runner: Debian's ${QUABEL_KERNEL} kernel (${QUABEL_GUEST_KERNEL}) under ${QUABEL_QEMU_SYSTEM}, "
    "since this machine does not run ${QUABEL_TRIPLET} programs itself: ${why}")
elseif(runner)
  set(QUABEL_RUNNER qemu-user)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUABEL_QEMU} -L /usr/${QUABEL_TRIPLET})
  message(STATUS "runner: ${QUABEL_QEMU}, since this machine does not run ${QUABEL_TRIPLET} programs itself, "
    "and ${not_kernel}")
else()
  set(runner none)
  set(QUABEL_RUNNER none)
  set(CMAKE_CROSSCOMPILING_EMULATOR "")
  set(QUABEL_CANNOT_RUN "this machine does not run ${QUABEL_TRIPLET} programs: ${why}")
  message(STATUS "runner: none: ${QUABEL_CANNOT_RUN}")
  message(STATUS "not run: the tests that run a program: ${QUABEL_CANNOT_RUN}")
endif()
file(WRITE ${PROJECT_BINARY_DIR}/runner.txt "runner: ${runner}\nwhy: ${why}\nprocessor: ${QUABEL_PROCESSOR}\n")
