#!/usr/bin/env bash
# How long a newcomer waits: the time from ./run.sh to the intro's first flip on the screen, on a
# fresh Debian 12 root with nothing of the project installed and an empty apt cache, downloads
# included. Run as root on a Debian machine with debootstrap, Xvfb and xdotool:
#
#   bench/fresh_root_first_flip.sh [COMMIT]     # COMMIT of this clone, default HEAD
#
# The root is made with `debootstrap --variant=minbase bookworm` (or copied from
# BREVANTIC_PRISTINE_ROOT, a root made so before, to save the minute debootstrap takes; neither is
# timed), with its one-line /etc/apt/sources.list as debootstrap writes it. The project's files at
# COMMIT are bound into it, and ./run.sh runs there as root, with /proc, /sys and /dev of this
# machine, on an Xvfb screen of this machine standing in for the desktop.
#
# The first flip is read from the intro's own frame statistics (BREVANTIC_FRAME_STATS: the wall
# clock of the first flip, in nanoseconds); the clock starts just before ./run.sh. Once the window
# is there and the show has started, Escape and a click end the run, which writes the statistics.
# It prints the figure and where the time went; the root is removed after (KEEP_ROOT=1 keeps it).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$here" rev-parse --short "${1:-HEAD}")
roots=${BREVANTIC_ROOTS:-/work/roots}
root=$roots/first-flip-$$
display=:$((60 + $$ % 100))
mkdir -p "$roots"

cleanup() {
  [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
  for mount in dev sys proc tmp/.X11-unix project; do
    umount -l "$root/$mount" 2>/dev/null || true
  done
  [ "${KEEP_ROOT:-0}" = 1 ] || rm -rf "$root" "$root.project"
}
trap cleanup EXIT

if [ -n "${BREVANTIC_PRISTINE_ROOT:-}" ]; then
  cp -a "$BREVANTIC_PRISTINE_ROOT" "$root"
else
  debootstrap --variant=minbase bookworm "$root" >/dev/null
fi
# An empty apt cache: no package lists, no downloaded packages.
rm -rf "$root"/var/lib/apt/lists/* "$root"/var/cache/apt/*.bin "$root"/var/cache/apt/archives/*.deb
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The project's files at COMMIT, bound in as a clone's worktree would be.
mkdir -p "$root.project" "$root/project"
git -C "$here" archive "$commit" | tar -x -C "$root.project"
mount --bind "$root.project" "$root/project"
mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
mkdir -p "$root/tmp/.X11-unix"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

installed_packages() { chroot "$root" dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'; }
minbase=$(installed_packages)
log=$root/tmp/run.log
start_ns=$(date +%s%N)
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  DISPLAY="$display" BREVANTIC_FRAME_STATS=/tmp/frame-stats \
  /bin/bash -c 'cd /project && ./run.sh; status=$?; times >/tmp/times; exit $status' > >(
  # Each line of its output with the time it came, to say where the time went.
  while IFS= read -r line; do printf '%s %s\n' "$(date +%s%N)" "$line"; done >"$log"
) 2>&1 &
run=$!

window_ns=
for _ in $(seq 6000); do # 10 minutes at most
  if ! kill -0 "$run" 2>/dev/null; then break; fi
  if [ -z "$window_ns" ] &&
    DISPLAY=$display xdotool search --name '^Brevantic Intro$' >/dev/null 2>&1; then
    window_ns=$(date +%s%N)
    ready=$((SECONDS + 20)) # past the opening, which takes no input
  fi
  if [ -n "$window_ns" ] && [ "$SECONDS" -ge "$ready" ]; then
    DISPLAY=$display xdotool mousemove 100 100 click 1 key Escape >/dev/null 2>&1 || true
    sleep 1
    continue
  fi
  sleep 0.1
done
status=0
wait "$run" || status=$?

stats=$(cat "$root/tmp/frame-stats" 2>/dev/null || true)
first_flip_ns=$(sed -n 's/.*first_flip_unix_ns=\([0-9]*\).*/\1/p' <<<"$stats")
if [ -z "$first_flip_ns" ]; then
  echo "No first flip recorded (run.sh's exit status $status); its output:" >&2
  tail -30 "$log" >&2
  exit 1
fi
seconds() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e9 }'; }
echo "Commit $commit, fresh Debian 12 minbase root, $(nproc) processors:"
echo "  ./run.sh to the first flip:  $(seconds $((first_flip_ns - start_ns))) s"
echo "  ./run.sh to the window:      $(seconds $((window_ns - start_ns))) s (polled every 0.1 s)"
line_at() { # PATTERN: the time of the first line of run.sh's output that matches
  awk -v pattern="$1" '$0 ~ pattern { print $1; exit }' "$log"
}
build_ns=$(line_at '^[0-9]+ \[1/[0-9]+\]')
[ -z "$build_ns" ] ||
  echo "  ./run.sh to the build:       $(seconds $((build_ns - start_ns))) s (installs, configure)"
echo "  packages:                    $minbase in the minbase root, $(installed_packages) after"
echo "  build steps:                 $(grep -cE '^[0-9]+ \[[0-9]+/[0-9]+\]' "$log" || true)"
# Beside a busy machine's wall clock: the processor time it took, to the end of the run.
echo "  processor time, user system: $(tail -1 "$root/tmp/times") (run.sh and all it ran)"
echo "  load average at the end:     $(cut -d' ' -f1-3 /proc/loadavg)"
