# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Reads the shipped executable: the C library must be its only run-time
# library, none of the test-only seams or probes may be in it, and an
# optimised build must be hardened.
# What to read and what to expect come from the settings that the build of
# the program writes: PROGRAM, SEAM_FUNCTIONS ("fwrite|fputc|..."),
# LIBRARY_ROOT (a cross C library's folder, empty for the system's), STATIC
# (whether it is to be linked static), HARDENED,
# STACK_PROTECTOR, CF_PROTECTION, BRANCH_PROTECTION, OBJDUMP, FORTIFY_PROBE,
# FORTIFY_LEVEL (0 where the C library has no fortified functions),
# STACK_CLASH (whether the compiler's stack-clash protection does anything
# on this processor), CLASH_PROBE, and STACK_PROTECTOR_GAP and
# STACK_CLASH_GAP (why the compiler has not the protection, as
# cmake/hardening_gaps.txt says).
# Usage: cmake -DSETTINGS=build/program_file_settings.cmake -P program_file.cmake
include(${SETTINGS})
# The tools' words are read as they print them in the C locale, whatever
# the caller's language.
set(ENV{LC_ALL} C)
unset(ENV{LANGUAGE})
function(read_elf what)
  execute_process(COMMAND readelf ${ARGN} --wide ${PROGRAM} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf ${ARGN} could not read ${PROGRAM}")
  endif()
  set(${what} "${text}" PARENT_SCOPE)
endfunction()
set(faults "")
function(require condition what)
  if(NOT ${condition})
    set(faults "${faults}\n  ${what}" PARENT_SCOPE)
  endif()
endfunction()

read_elf(dynamic --dynamic)
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
# On some processors the program names the C library's loader too, the
# program interpreter it asks for (ld-linux-aarch64.so.1, MIPS's ld.so.1),
# which holds the stack protector's guard there. A static program needs
# none at all.
read_elf(segments --program-headers)
string(REGEX MATCH "INTERP" interpreter "${segments}")
# The loader must be the C library's own: where the program asks for it,
# under the C library's root (the system's, or a cross C library's folder,
# as qemu-user finds it there: x32's /libx32/ld-linux-x32.so.2).
if(segments MATCHES "Requesting program interpreter: ([^]\n]*/([^]/\n]+))\\]")
  set(loader ${LIBRARY_ROOT}${CMAKE_MATCH_1})
  list(REMOVE_ITEM needed "Shared library: [${CMAKE_MATCH_2}]")
  if(NOT EXISTS ${loader})
    set(faults "${faults}\n  the loader it asks for is not the C library's: no ${loader}")
  endif()
endif()
# glibc's C library is libc.so.6, libc.so.6.1 on alpha.
if(STATIC AND interpreter)
  set(faults "${faults}\n  a program to be linked static names a loader")
elseif(interpreter AND NOT needed MATCHES "^Shared library: \\[libc\\.so\\.6(\\.1)?\\]$")
  set(faults "${faults}\n  needed libraries are '${needed}', not the C library alone")
elseif(NOT interpreter AND needed)
  set(faults "${faults}\n  a static program that needs libraries: '${needed}'")
endif()

read_elf(symbols --syms)
file(STRINGS ${PROGRAM} hooks REGEX "QUABEL_SEAM|QUABEL_PROBE")
# The seam's own symbols: a C library may have local symbols of its own that
# begin with __wrap_.
string(REGEX MATCH "__(wrap|real)_(${SEAM_FUNCTIONS})\n" wrapped "${symbols}")
if(hooks OR wrapped)
  set(faults "${faults}\n  test hooks in the shipped program: ${hooks} ${wrapped}")
endif()

if(HARDENED)
  read_elf(header --file-header)
  read_elf(switches --string-dump=.GCC.command.line)
  string(REGEX MATCH "Type:[ ]+DYN" pie "${header}")
  string(REGEX MATCH "FLAGS_1\\)[^\n]*PIE" pie_flag "${dynamic}")
  string(REGEX MATCH "GNU_RELRO" relro "${segments}")
  string(REGEX MATCH "BIND_NOW|FLAGS_1\\)[^\n]*NOW" now "${dynamic}")
  string(REGEX MATCH "GNU_STACK[^\n]* RW  " stack_rw "${segments}")
  string(REGEX MATCH "__stack_chk_fail" canary "${symbols}")
  string(REGEX MATCH "-fstack-protector-strong" protector "${switches}")
  # clang records the whole command line, defines included; g++ records
  # only its own switches, and the probe shows what the define did.
  string(REGEX MATCH "-D ?_FORTIFY_SOURCE=${FORTIFY_LEVEL}" fortify "${switches}")
  if(NOT fortify)
    execute_process(COMMAND readelf --syms --wide ${FORTIFY_PROBE} OUTPUT_VARIABLE probe_symbols)
    string(REGEX MATCH "__memcpy_chk" fortify "${probe_symbols}")
  endif()
  # A C library without fortified functions (musl) leaves nothing to check.
  if(FORTIFY_LEVEL EQUAL 0)
    set(fortify "none in this C library")
  endif()
  string(REGEX MATCH "-O[123s]" optimised "${switches}")
  require(pie "position-independent executable (ELF type DYN)")
  require(pie_flag "PIE flag in the dynamic section")
  require(relro "RELRO segment")
  require(now "immediate binding (full RELRO)")
  require(stack_rw "non-executable stack")
  # The stack protector where the compiler has it for this processor.
  if(STACK_PROTECTOR)
    require(canary "stack protector in the code")
    require(protector "-fstack-protector-strong")
  endif()
  # Stack-clash protection by its effect: the same large frame, built with
  # the program's options and without the protection, is made by other
  # instructions, for the protected one touches each page as it makes the
  # frame (one after another, or in a loop: the number of instructions may
  # go either way). Their mnemonics are compared, in their order.
  if(STACK_CLASH)
    string(REGEX MATCH "-fstack-clash-protection" clash "${switches}")
    require(clash "-fstack-clash-protection")
    # A function's symbol names its code, or on 64-bit POWER's first ABI a
    # descriptor of it, its code being under the name with a dot before it:
    # both are read.
    foreach(variant protected unprotected)
      set(code "")
      foreach(name clash_frame_${variant} .clash_frame_${variant})
        execute_process(COMMAND ${OBJDUMP} --disassemble=${name} ${CLASH_PROBE} OUTPUT_VARIABLE named)
        string(APPEND code "${named}")
      endforeach()
      # A line of an instruction: its address, its bytes, its mnemonic.
      string(REGEX MATCHALL "\n +[0-9a-f]+:\t[^\t\n]*\t[^ \t\n]+" instructions "${code}")
      list(TRANSFORM instructions REPLACE "^.*\t" "" OUTPUT_VARIABLE ${variant})
      list(LENGTH instructions count_${variant})
    endforeach()
    set(probes OFF)
    if(count_protected GREATER 0 AND count_unprotected GREATER 0 AND NOT protected STREQUAL unprotected)
      set(probes ON)
    endif()
    require(probes "stack-clash probes in a large frame (its ${count_protected} instructions against "
      "${count_unprotected} without them, the same mnemonics in the same order)")
  endif()
  require(fortify "fortification at level ${FORTIFY_LEVEL} (a run-time-sized copy checked, in ${FORTIFY_PROBE})")
  require(optimised "optimisation, which fortification needs")
  # The C library's start files carry no marking of these protections here,
  # so the linker leaves the program's property note without them; the
  # marks are in its code all the same.
  if(CF_PROTECTION OR BRANCH_PROTECTION)
    execute_process(COMMAND ${OBJDUMP} --disassemble=main ${PROGRAM} OUTPUT_VARIABLE main_code)
    execute_process(COMMAND ${OBJDUMP} --disassemble ${PROGRAM} OUTPUT_VARIABLE code)
  endif()
  if(CF_PROTECTION)
    string(REGEX MATCH "-fcf-protection" cf "${switches}")
    string(REGEX MATCH "endbr(64|32)" branch_target "${main_code}")
    require(cf "-fcf-protection")
    require(branch_target "indirect-branch target marks (endbr64 or endbr32) in the code")
  endif()
  if(BRANCH_PROTECTION)
    string(REGEX MATCH "-mbranch-protection=standard" bp "${switches}")
    # main signs its return address; paciasp is a landing pad as well, and
    # a function called through a pointer that saves nothing starts with bti.
    string(REGEX MATCH "paciasp.*autiasp" pac "${main_code}")
    string(REGEX MATCH "bti[ \t]+c" bti "${code}")
    require(bp "-mbranch-protection=standard")
    require(pac "return address signing in main (paciasp, autiasp)")
    require(bti "branch target identification (bti c) in the code")
  endif()
endif()

if(faults)
  message(FATAL_ERROR "${PROGRAM}:${faults}")
endif()
if(NOT needed)
  set(needed "no library")
endif()
# What the program has of the hardening, and why it lacks what it lacks.
set(hardening "not checked: an unoptimised, sanitized or unrecorded build")
if(HARDENED)
  set(hardening "position-independent, RELRO, immediate binding, a non-executable stack")
  set(name_STACK_PROTECTOR "stack protector")
  set(name_STACK_CLASH "stack-clash protection")
  set(name_CF_PROTECTION "control-flow protection")
  set(name_BRANCH_PROTECTION "branch protection")
  # Why each is lacking: as the list of gaps says for the stack's two;
  # control-flow protection is x86's alone, branch protection 64-bit Arm's.
  set(STACK_PROTECTOR_WHY "${STACK_PROTECTOR_GAP}")
  set(STACK_CLASH_WHY "${STACK_CLASH_GAP}")
  foreach(kind STACK_PROTECTOR STACK_CLASH)
    if(NOT ${kind}_WHY)
      set(${kind}_WHY "the compiler has none for this processor, which cmake/hardening_gaps.txt does not list")
    endif()
  endforeach()
  set(CF_PROTECTION_WHY "the compiler has none for this processor")
  set(BRANCH_PROTECTION_WHY "the compiler has none for this processor")
  foreach(kind STACK_PROTECTOR STACK_CLASH CF_PROTECTION BRANCH_PROTECTION)
    if(${kind})
      string(APPEND hardening ", ${name_${kind}}")
    else()
      string(APPEND hardening ", no ${name_${kind}} (${${kind}_WHY})")
    endif()
  endforeach()
  if(FORTIFY_LEVEL EQUAL 0)
    string(APPEND hardening ", no fortification (the C library has none)")
  else()
    string(APPEND hardening ", fortification at level ${FORTIFY_LEVEL}")
  endif()
endif()
message(STATUS "${PROGRAM}: needs ${needed}; no test hooks; hardening: ${hardening}")
