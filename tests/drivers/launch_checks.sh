#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The build's launcher runs its program as the release check runs a static
# one: a normal run, a full device and a cut inside the second line, in the
# test's environment (a sanitizer's options are in it). And what it hands
# on, by the build's own launcher made one of this machine,
# which runs this machine's env: the environment it was given, exactly, an
# empty one included, as the release check gives its static programs.
# Usage: launch_checks.sh launcher program expected-output-file work-dir
set -euo pipefail
source "$(dirname "$0")/../support/report_form.sh"
source "$(dirname "$0")/../support/program_checks.sh"
# shellcheck disable=SC2034 # program_expected is read by program_checks.sh
launcher=$1 program=$2 program_expected=$3 program_work=$4
rm -rf "$program_work"
mkdir -p "$program_work"

program_run() {
  "$launcher" "$@" "$program"
}
for check in program_check_normal program_check_full "program_check_cut $(program_halfway_through_line 2)"; do
  said=$($check) || { echo "launch: $said"; exit 1; }
done

# The stand-in: the build's own launcher, run by this machine.
stand_in=$program_work/launch
sed -e "s/^launch_runner=.*/launch_runner='this machine'/" -e 's/^launch_emulator=.*/launch_emulator=()/' \
  "$launcher" > "$stand_in"
chmod +x "$stand_in"
env=$(command -v env)
given=$(env -i "$stand_in" "$env" | tr '\n' ' ')
[ -z "$given" ] || { echo "launch: an empty environment became [$given]"; exit 1; }
given=$(env -i 'A=one two' B= "$stand_in" "$env" | tr '\n' ' ')
[ "$given" = "A=one two B= " ] || { echo "launch: [A=one two B=] became [$given]"; exit 1; }
status=0
"$stand_in" 2>/dev/null || status=$?
[ "$status" -eq 125 ] || { echo "launch: without a program, status $status, not 125"; exit 1; }
echo "launch: the program's runs are as expected, and the environment is handed on exactly"
