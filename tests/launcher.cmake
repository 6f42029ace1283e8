# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The build's launcher, BUILD/launch: it runs one of the build's programs
# as the tests run them, by the runner that the configure chose
# (cmake/runner.cmake), for the release check and anyone by hand, and
# brings up and powers off the guest where there is one. It is a few
# settings, written here, and drivers/launch.sh, which it sources. Included
# by the tests' CMakeLists.txt, which sets cannot_run.
set(launcher ${PROJECT_BINARY_DIR}/launch)

# A value in bash's single quotes: one word, whatever it holds.
function(quabel_bash_word variable value)
  string(REPLACE "'" "'\\''" value "${value}")
  set(${variable} "'${value}'" PARENT_SCOPE)
endfunction()
# Each element of a list so, joined by spaces.
function(quabel_bash_words variable)
  set(words "")
  foreach(word IN LISTS ARGN)
    quabel_bash_word(word "${word}")
    list(APPEND words "${word}")
  endforeach()
  list(JOIN words " " words)
  set(${variable} "${words}" PARENT_SCOPE)
endfunction()

set(emulator "")
if(NOT QUABEL_GUEST)
  quabel_bash_words(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
quabel_bash_word(kind "${QUABEL_RUNNER}")
quabel_bash_word(why "${cannot_run}")
quabel_bash_word(driver ${CMAKE_CURRENT_SOURCE_DIR}/drivers/launch.sh)
set(guest "")
if(QUABEL_GUEST)
  quabel_bash_words(start ${QUABEL_GUEST_SPOOL} ${QUABEL_GUEST_KERNEL} $<TARGET_FILE:guest_init>
    /usr/${QUABEL_TRIPLET} ${QUABEL_GUEST_MULTIARCH} "${QUABEL_GUEST_BUS}" ${QUABEL_GUEST_DEVICE}
    "${QUABEL_GUEST_OPTIONS}" -- ${QUABEL_QEMU_SYSTEM} ${QUABEL_GUEST_MACHINE})
  quabel_bash_word(spool ${QUABEL_GUEST_SPOOL})
  quabel_bash_word(build ${PROJECT_BINARY_DIR})
  quabel_bash_word(init $<TARGET_FILE:guest_init>)
  set(guest "launch_start=(${start})\nlaunch_spool=${spool}\nlaunch_build=${build}\nlaunch_init=${init}\n")
endif()
file(GENERATE OUTPUT ${launcher} CONTENT "#!/usr/bin/env bash
# Runs one of this build's programs as its tests run them, written by its
# configure: launch [--file-size-limit BYTES] PROGRAM [ARGUMENT...], or
# launch --start | --stop for the guest that runs them, where there is one.
launch_runner=${kind}
launch_emulator=(${emulator})
launch_why=${why}
${guest}source ${driver} \"$@\"
" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
