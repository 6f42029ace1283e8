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
# - else Debian's kernel that the toolchain file names (QUABEL_KERNEL, a row
#   of cmake/kernels.txt), booted under qemu-system once for the tests
#   (tests/drivers/guest.sh), where this system's archive has it: it must
#   be unpacked (scripts/kernels.sh) and its qemu-system here, or the
#   configure fails;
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
set(QUABEL_GUEST OFF)
if(NOT runs_here AND QUABEL_KERNEL)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/kernels.sh --folder OUTPUT_VARIABLE kernels
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(QUABEL_GUEST_KERNEL ${kernels}/${QUABEL_KERNEL})
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/kernels.txt rows REGEX "^${QUABEL_KERNEL} +\\|")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/kernels.txt)
  if(NOT rows)
    message(FATAL_ERROR "the toolchain file names the kernel ${QUABEL_KERNEL}, which cmake/kernels.txt has not")
  endif()
  string(REPLACE "|" ";" row "${rows}")
  list(TRANSFORM row STRIP)
  list(GET row 2 qemu_system)
  list(GET row 4 QUABEL_GUEST_DEVICE)
  list(GET row 5 QUABEL_GUEST_BUS)
  list(GET row 6 QUABEL_GUEST_OPTIONS)
  list(GET row 7 QUABEL_GUEST_MACHINE)
  separate_arguments(QUABEL_GUEST_MACHINE UNIX_COMMAND "${QUABEL_GUEST_MACHINE}")
  list(GET row 8 firmware)
  separate_arguments(firmware UNIX_COMMAND "${firmware}")
  if(EXISTS ${QUABEL_GUEST_KERNEL}.none)
    file(READ ${QUABEL_GUEST_KERNEL}.none none)
    string(STRIP "${none}" none)
    string(APPEND why "; ${none} (${QUABEL_GUEST_KERNEL}.none)")
  elseif(NOT IS_DIRECTORY ${QUABEL_GUEST_KERNEL})
    get_filename_component(processor ${CMAKE_TOOLCHAIN_FILE} NAME_WE)
    message(FATAL_ERROR "the toolchain file names Debian's ${QUABEL_KERNEL} kernel, which is not unpacked in "
      "${QUABEL_GUEST_KERNEL}: bash scripts/kernels.sh ${processor} unpacks it from this system's archive")
  else()
    find_program(QUABEL_QEMU_SYSTEM ${qemu_system})
    if(NOT QUABEL_QEMU_SYSTEM)
      message(FATAL_ERROR "the toolchain file names Debian's ${QUABEL_KERNEL} kernel, which runs under "
        "${qemu_system}, which this machine does not have")
    endif()
    if(NOT firmware STREQUAL "-")
      list(GET firmware 0 firmware_file)
      list(GET firmware 1 firmware_package)
      if(NOT EXISTS ${firmware_file})
        message(FATAL_ERROR "the toolchain file names Debian's ${QUABEL_KERNEL} kernel, which its firmware "
          "${firmware_file} starts, which this machine does not have (${firmware_package})")
      endif()
      list(APPEND QUABEL_GUEST_MACHINE -bios ${firmware_file})
    endif()
    set(QUABEL_GUEST ON)
    # The folder of the processor's libraries on a system of its own
    # (/lib/s390x-linux-gnu), which its loader searches first.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch OUTPUT_VARIABLE QUABEL_GUEST_MULTIARCH
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(QUABEL_GUEST_MULTIARCH STREQUAL "")
      set(QUABEL_GUEST_MULTIARCH -)
    endif()
  endif()
endif()
if(runs_here)
  set(CMAKE_CROSSCOMPILING_EMULATOR "")
  message(STATUS "runner: this machine, whose kernel runs ${QUABEL_TRIPLET} programs")
elseif(QUABEL_GUEST)
  set(QUABEL_GUEST_SPOOL ${PROJECT_BINARY_DIR}/guest)
  set(CMAKE_CROSSCOMPILING_EMULATOR bash ${PROJECT_SOURCE_DIR}/tests/drivers/guest.sh run ${QUABEL_GUEST_SPOOL})
  message(STATUS "runner: Debian's ${QUABEL_KERNEL} kernel (${QUABEL_GUEST_KERNEL}) under ${QUABEL_QEMU_SYSTEM}, "
    "since this machine does not run ${QUABEL_TRIPLET} programs itself: ${why}")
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
