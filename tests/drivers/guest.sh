#!/bin/bash
# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The host's half of a test guest: a Linux kernel of the build's processor
# booted under qemu-system, whose first process (tests/support/guest_init.cpp)
# runs the build's programs. The guest sees the host's folders by their own
# names, and the two talk through a spool folder in the build.
#
#   guest.sh start SPOOL KERNEL INIT LIBRARY_ROOT MULTIARCH BUS DEVICE OPTIONS -- QEMU ARGUMENTS...
#     boots the kernel of the unpacked kernel package KERNEL with an
#     initramfs of INIT, of the shared objects of the C library of
#     LIBRARY_ROOT (/usr/TRIPLET), found in /lib/MULTIARCH too (the folder
#     of the processor's libraries, s390x-linux-gnu; "-" where it has none),
#     and of the modules (9p's, its virtio transport's and the bus's, BUS,
#     "-" where the kernel has it built in, with those they need, as
#     modprobe finds them) that
#     reach the host's folders through the 9p device DEVICE,
#     OPTIONS on its command line (its console), and waits until the guest
#     serves; fails, showing the console, where the guest does not come up.
#   guest.sh run SPOOL [--file-size-limit BYTES] PROGRAM ARGUMENTS...
#     runs the program in the guest with this process's environment and
#     folder, and ends as it ended: its standard output and error, byte for
#     byte (one stream where this process has one), its exit status, or the
#     signal that ended it. Its standard input is empty; a standard output
#     that is /dev/full or /dev/null here is the guest's own. The guest
#     limits the size of the files that the program writes where asked
#     (this process cannot have the limit itself: it writes the request).
#   guest.sh stop SPOOL
#     powers the guest off; fails where it died before.
set -euo pipefail

command=$1
spool=$2
shift 2
console=$spool/console.log

# The guest's qemu, its process and the time at which that process began,
# read once it has started; its test and the pauses below start no
# process, since a run waits with them for as long as its program runs, and
# every process started takes processor time from the guests.
# qemu is no child of this script's by the time anyone waits for it: the
# process that adopts it (a container's first process may be ctest) may
# never reap it. So it has ended where its process is gone, a zombie, or
# another process that has taken its number since: as the system's table
# of processes says (its state and its start, the third and the 22nd
# fields of /proc/PID/stat, after the name in parentheses), not as a
# signal's delivery would, which a zombie takes.
qemu_pid="" qemu_began=""
# The state and the start of process $1, into process_state and
# process_began; fails where there is no such process.
process_state="" process_began=""
read_process() {
  local stat fields
  read -r stat 2>/dev/null < "/proc/$1/stat" || return 1
  read -r -a fields <<< "${stat##*) }"
  process_state=${fields[0]} process_began=${fields[19]}
}
qemu_running() {
  [ -n "$qemu_pid" ] || { [ -s "$spool/qemu.pid" ] && read -r qemu_pid qemu_began < "$spool/qemu.pid"; } ||
    return 1
  read_process "$qemu_pid" && [[ "$process_state" != [ZX] ]] && [ "$process_began" = "$qemu_began" ]
}

# Waits SECONDS: a read that times out, on a pipe of this shell's own that
# nobody writes.
exec {never_written}<> <(:)
pause() {
  read -r -t "$1" -u "$never_written" || true
}

# Waits until the command after STEP and SECONDS succeeds, looking again
# every STEP seconds: returns 2 where qemu has ended before, and 3 where
# SECONDS have passed (0: no limit).
await() {
  local step=$1 deadline=$((SECONDS + $2)) limited=$2
  shift 2
  until "$@"; do
    qemu_running || return 2
    [ "$limited" -eq 0 ] || [ "$SECONDS" -lt "$deadline" ] || return 3
    pause "$step"
  done
}
qemu_ended() {
  ! qemu_running
}

# What the guest's console said last, for a failure's report.
show_console() {
  echo "guest: the last of its console ($console):" >&2
  tail -n 25 "$console" | sed 's/^/  /' >&2
}

# A newc archive (the kernel's initramfs) of the files, folders and links
# of a folder, written on standard output: a header of hexadecimal fields,
# the name and the data (a link's: its target), each padded to four bytes.
write_archive() {
  local folder=$1 path size mode inode=1 name target
  pad() { head -c $(( (4 - $1 % 4) % 4 )) /dev/zero; }
  entry() {
    printf '070701%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%s\0' \
      "$inode" "$2" 0 0 1 0 "$3" 0 0 0 0 $(( ${#1} + 1 )) 0 "$1"
    pad $(( 110 + ${#1} + 1 ))
    inode=$((inode + 1))
  }
  while IFS= read -r path; do
    name=${path#"$folder"/}
    if [ -L "$path" ]; then
      target=$(readlink "$path")
      entry "$name" $((0120777)) ${#target}
      printf '%s' "$target"
      pad ${#target}
    elif [ -d "$path" ]; then
      entry "$name" $((0040755)) 0
    else
      mode=0100644
      [ ! -x "$path" ] || mode=0100755
      size=$(stat -c %s "$path")
      entry "$name" $((mode)) "$size"
      cat "$path"
      pad "$size"
    fi
  done < <(find "$folder" -mindepth 1 | LC_ALL=C sort)
  entry TRAILER!!! 0 0
}

start() {
  local kernel=$1 init=$2 library_root=$3 multiarch=$4 bus=$5 device=$6 options=$7
  local version image root module modules folder index=0 began=$SECONDS status=0
  [ "$8" = "--" ] || {
    echo "guest: usage: guest.sh start SPOOL KERNEL INIT LIBRARY_ROOT MULTIARCH BUS DEVICE OPTIONS -- QEMU ..." >&2
    exit 2
  }
  shift 8
  version=$(basename "$(find "$kernel/lib/modules" -mindepth 1 -maxdepth 1 -type d)")
  # The image is in boot/, or, from Debian 14 on, in its modules' folder.
  for image in "$kernel/boot/"vmlinu*-"$version" "$kernel/lib/modules/$version/"vmlinu[xz] ""; do
    [ ! -f "$image" ] || break
  done
  [ -n "$image" ] ||
    { echo "guest: no kernel image of $version in $kernel/boot or $kernel/lib/modules/$version" >&2; exit 1; }
  ! qemu_running || { echo "guest: a guest of $spool runs already (process $qemu_pid)" >&2; exit 1; }
  rm -rf "$spool"
  mkdir -p "$spool/requests"
  root=$spool/root
  mkdir -p "$root/modules"
  cp "$init" "$root/init"
  # The C library's shared objects, in the folders where its loader looks:
  # read from memory, a program starts in a fraction of the time that it
  # takes through 9p.
  for folder in "$library_root"/lib*/; do
    mkdir "$root/$(basename "$folder")"
    find -L "$folder" -maxdepth 1 -name '*.so*' -type f -exec cp -L -t "$root/$(basename "$folder")" {} +
  done
  # The loader looks in /lib/MULTIARCH first, then in /usr/lib/MULTIARCH,
  # which is the host's, through 9p; in each, before the folder itself, in
  # one for each combination of the processor's features (Debian 12's
  # s390x: 257 under /usr alone, a 9p question or two each, a third of a
  # second for every program started). The link ends the search in the
  # first folder.
  [ "$multiarch" = - ] || ln -s . "$root/lib/$multiarch"
  # The modules in the order that loads each after those it needs.
  modules=(9p 9pnet_virtio)
  [ "$bus" = - ] || modules+=("$bus")
  for module in $(modprobe -d "$kernel" -S "$version" --show-depends -a "${modules[@]}" |
      awk '$1 == "insmod" && !seen[$2]++ { print $2 }'); do
    index=$((index + 1))
    case $module in
      *.xz) xz -dc "$module" ;;
      *.zst) zstd -dc "$module" ;;
      *) cat "$module" ;;
    esac > "$root/modules/$index.ko"
    echo "$index.ko" >> "$root/modules/order"
  done
  write_archive "$root" > "$spool/initramfs"
  echo "guest: $image, $index modules, under $1" > "$console"
  # Without address-space randomisation (norandmaps) a program's code is
  # where it was in the run before, and qemu reuses what it translated of
  # it: the program that a test starts 311 times took a fifth less time.
  setsid "$@" -m 1024 -display none -no-reboot -serial stdio -monitor none \
    -kernel "$image" -initrd "$spool/initramfs" -append "$options norandmaps panic=-1 rdinit=/init -- $spool/requests" \
    -fsdev local,id=host,path=/,security_model=none -device "$device,fsdev=host,mount_tag=host" \
    -fsdev "local,id=spool,path=$spool/requests,security_model=none" -device "$device,fsdev=spool,mount_tag=spool" \
    < /dev/null >> "$console" 2>&1 {never_written}<&- &
  qemu_pid=$!
  read_process "$qemu_pid" || true
  qemu_began=$process_began
  echo "$qemu_pid $qemu_began" > "$spool/qemu.pid"
  await 0.1 300 test -e "$spool/requests/booted" || status=$?
  case $status in
    2) echo "guest: the kernel $image did not come up: qemu-system ended" >&2 ;;
    3) echo "guest: the kernel $image did not come up in 300 s" >&2; kill "$qemu_pid" ;;
  esac
  [ "$status" -eq 0 ] || { show_console; exit 1; }
  echo "guest: $image came up in $((SECONDS - began)) s"
}

run() {
  local requests=$spool/requests reserved id device="" limit="" streams=two signal end
  if ! qemu_running || [ ! -e "$requests/booted" ]; then
    echo "guest: no guest serves $spool: it did not come up, or died (see $console)" >&2
    exit 125
  fi
  # The request's name, kept by a hidden file until it has ended.
  reserved=$(mktemp "$requests/.XXXXXXXX")
  id=${reserved##*/.}
  if [ "${1:-}" = --file-size-limit ]; then
    limit=$2
    shift 2
  fi
  for device in /dev/full /dev/null ""; do
    [ -z "$device" ] || [ ! /dev/stdout -ef "$device" ] || break
  done
  [ ! /dev/stdout -ef /dev/stderr ] || streams=one
  trap 'touch "$requests/$id.cancel"; rm -f "$reserved"; exit 143' TERM
  trap 'touch "$requests/$id.cancel"; rm -f "$reserved"; exit 130' INT
  # One file, renamed into place whole: the guest takes what it finds. The
  # environment is the one that this process was given, not the shell's.
  { printf '%s\0' "$streams" "$device" "$limit" "$(pwd -P)" $# "$@"; cat /proc/$$/environ; } > "$reserved.part"
  mv "$reserved.part" "$requests/$id.request"
  await 0.02 0 test -e "$requests/$id.status" ||
    { echo "guest: the guest died while it ran $1" >&2; show_console; exit 125; }
  [ -n "$device" ] || cat "$requests/$id.out"
  [ "$streams" = one ] || cat "$requests/$id.err" >&2
  end=$(cat "$requests/$id.status")
  rm -f "$requests/$id".* "$reserved"
  case $end in
    "exited "*) exit "${end#exited }" ;;
    "signal "*)
      signal=${end#signal }
      # The same end, without a core of this shell.
      ulimit -c 0
      trap - "$signal" 2>/dev/null || true
      kill -s "$signal" $$
      exit $((128 + signal)) ;;
  esac
  echo "guest: a status of the guest that says nothing: $end" >&2
  exit 125
}

stop() {
  local status=0
  if ! qemu_running; then
    echo "guest: the guest of $spool was not running at the end" >&2
    show_console
    exit 1
  fi
  touch "$spool/requests/power-off"
  await 0.1 60 qemu_ended || status=$?
  [ "$status" -eq 0 ] || { echo "guest: the guest did not power off in 60 s" >&2; kill "$qemu_pid"; exit 1; }
}

case $command in
  start | run | stop) "$command" "$@" ;;
  *) echo "guest: usage: guest.sh start|run|stop SPOOL ..." >&2; exit 2 ;;
esac
