# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash disable=SC2154 # the launch_* settings are the launcher's, below

# Runs one of a build's programs as its tests run them: sourced by the
# build's launcher, BUILD/launch, which its configure writes with what it
# chose (cmake/runner.cmake): launch_runner, the kind of runner ("this
# machine", "qemu-user", "kernel" or "none"); launch_emulator, the command
# that a program's path and arguments follow (none for this machine);
# launch_why, why nothing runs them, for none; and for a kernel,
# launch_spool, the guest's spool, launch_build and launch_init, the build
# and its guest's first process, and launch_start, what guest.sh start is
# given. The tests, the release check and anyone by hand call it:
#   BUILD/launch [--file-size-limit BYTES] PROGRAM [ARGUMENT...]
#   BUILD/launch --start | --stop
# --start brings up what runs the programs, where that is a guest (its
# first process built first, where it is not), and fails with the reason
# where nothing runs them; --stop powers the guest off, and fails where it
# died. For the other kinds, both do nothing.
# A program is given the environment that the launcher was given, without
# what a shell adds (PWD, SHLVL): an empty one stays empty.
set -euo pipefail
launch_drivers=$(dirname "${BASH_SOURCE[0]}")
case ${1:-} in
  --start)
    [ "$launch_runner" != none ] || { echo "launch: $launch_why" >&2; exit 125; }
    [ "$launch_runner" = kernel ] || exit 0
    [ -e "$launch_init" ] || cmake --build "$launch_build" --target guest_init >&2
    exec bash "$launch_drivers/guest.sh" start "${launch_start[@]}"
    ;;
  --stop)
    [ "$launch_runner" = kernel ] || exit 0
    exec bash "$launch_drivers/guest.sh" stop "$launch_spool"
    ;;
esac
launch_limit=()
if [ "${1:-}" = --file-size-limit ]; then
  launch_limit=("$1" "$2")
  shift 2
fi
[ $# -gt 0 ] || { echo "launch: usage: launch [--file-size-limit BYTES] PROGRAM [ARGUMENT...]" >&2; exit 125; }
launch_environment=()
mapfile -d '' launch_environment < /proc/$$/environ
case $launch_runner in
  kernel)
    exec env -i -- "${launch_environment[@]}" bash "$launch_drivers/guest.sh" run "$launch_spool" \
      "${launch_limit[@]}" "$@"
    ;;
  none)
    echo "launch: $launch_why" >&2
    exit 125
    ;;
esac
# A file-size limit on the emulator is one on the program that it runs.
if [ ${#launch_limit[@]} -gt 0 ]; then
  set -- prlimit --fsize="${launch_limit[1]}" -- "${launch_emulator[@]}" "$@"
else
  set -- "${launch_emulator[@]}" "$@"
fi
exec env -i -- "${launch_environment[@]}" "$@"
