#!/bin/bash
# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The test guest's runner as its callers use it (tests/drivers/guest.sh
# run): each thing that it hands over reaches the program in the guest, and
# each way the program ends comes back as it was. A table of cases, each
# failing where its part of the request is lost: two streams and one, an
# exit status, the guest's own /dev/full, a file-size limit, the
# environment, the working folder, a signal that ended the program, raised
# again, and a cancel that kills it.
# Usage: guest_protocol.sh SPOOL FLOOD_PROBE QUABEL QUABEL_SEAMED FAULT_PROBE SLOW_PROGRAM EXPECTED_OUTPUT
set -euo pipefail
source "$(dirname "$0")/../support/report_form.sh"
spool=$1 flood=$2 quabel=$3 seamed=$4 probe=$5 slow=$6 expected=$7
guest=(bash "$(dirname "$0")/guest.sh" run "$spool")
work=$(mktemp -d "${TMPDIR:-/tmp}/guest_protocol.XXXXXX")
trap 'rm -rf "$work"' EXIT
faults=0
fault() {
  echo "guest_protocol: $*"
  faults=$((faults + 1))
}
# Runs a case's command with its standard output and error in files of the
# case's name; its status is the command's.
run_case() {
  local name=$1 status=0
  shift
  (cd "$work" && "$@") >"$work/$name.out" 2>"$work/$name.err" || status=$?
  echo "$status"
}
same() {
  [ "$(cat "$work/$2")" = "$3" ] || fault "$1: [$(head -c 200 "$work/$2")], not [$3]"
}

# Two streams, kept apart, and the program's status.
status=$(run_case streams "${guest[@]}" "$flood" err 5 out 10)
[ "$status" -eq 0 ] || fault "two streams: status $status"
same "two streams, standard output" streams.out oooooooooo
same "two streams, standard error" streams.err eeeee
# One stream, as the caller's standard output and error are one file: in
# the order of the writes.
status=0
(cd "$work" && "${guest[@]}" "$flood" err 5 out 10 >"$work/one.out" 2>&1) || status=$?
[ "$status" -eq 0 ] || fault "one stream: status $status"
same "one stream" one.out eeeeeoooooooooo
# The guest's own /dev/full: the program's first write is refused there,
# and it reports it.
status=0
(cd "$work" && "${guest[@]}" "$quabel" >/dev/full 2>"$work/full.err") || status=$?
[ "$status" -eq 1 ] && report_location QUABEL.TEXT_FILES.DEVICE_ERROR "$work/full.err" >/dev/null ||
  fault "standard output on /dev/full: status $status, report [$(cat "$work/full.err")]"
# A file-size limit: the first bytes, and the program's report.
cut=76
status=$(run_case limit "${guest[@]}" --file-size-limit "$cut" "$quabel")
[ "$status" -eq 1 ] || fault "a file-size limit of $cut bytes: status $status, not 1"
head -c "$cut" "$expected" | cmp -s - "$work/limit.out" || fault "a file-size limit of $cut bytes: not the first $cut"
# The environment, and the working folder: the seamed program logs its
# calls to a file named relative to it.
status=$(run_case folder env QUABEL_SEAM_LOG=calls.log "${guest[@]}" "$seamed")
[ "$status" -eq 0 ] || fault "the environment and the folder: status $status"
[ -s "$work/calls.log" ] || fault "the environment and the folder: no calls.log in the caller's folder"
# A signal that ended the program ends the runner alike, as its parent sees
# it (perl's system gives the signal apart from an exit status).
ended=$(cd "$work" && QUABEL_PROBE=killed perl -e 'system(@ARGV); print STDERR $? & 127, " ", $? >> 8' \
  "${guest[@]}" "$probe" 2>&1 >"$work/killed.out")
[ "$ended" = "9 0" ] || fault "a program killed by SIGKILL: the runner ended with signal and status [$ended], not [9 0]"
same "a program killed by SIGKILL, its unfinished line" killed.out partial
# A cancel: the runner, stopped as ctest stops a test, has the guest kill
# its program, which ends by SIGKILL before it would have ended by itself.
# Other tests' requests may share the spool: this one is known by a word of
# its environment.
mark=QUABEL_GUEST_PROTOCOL_CANCEL=$$
(cd "$work" && exec env "$mark" "${guest[@]}" "$slow" --gtest_filter=CutOutput.FileSizeLimitAtEveryByte) \
  >/dev/null 2>&1 &
runner=$!
sleep 2
taken=$(grep -l -a -F -- "$mark" "$spool"/requests/*.taken 2>/dev/null || true)
kill -TERM "$runner"
status=0
wait "$runner" || status=$?
[ "$status" -eq 143 ] || fault "a cancel: the runner ended with status $status, not 143"
if [ -z "$taken" ]; then
  fault "a cancel: the guest had not taken the request after two seconds"
else
  id=${taken%.taken}
  for _ in $(seq 50); do
    [ ! -e "$id.status" ] || break
    sleep 0.2
  done
  killed=$(cat "$id.status" 2>/dev/null || true)
  [ "$killed" = "signal 9" ] || fault "a cancel: the program in the guest ended as [$killed], not by SIGKILL"
  rm -f "$id".*
fi

[ "$faults" -eq 0 ] || exit 1
echo "guest_protocol: two streams and one, a status, /dev/full, a file-size limit, the environment and the folder," \
  "a signal raised again and a cancel, each as the program in the guest had them"
