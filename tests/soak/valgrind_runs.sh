#!/usr/bin/env bash
# Two whole runs under Valgrind's memcheck, which must find no error and nothing definitely lost:
#  1. brevantic-intro on Xvfb, its music on SDL's disk audio: the opening and some seconds of
#     show, ended by an Escape typed through the X server;
#  2. brevantic-capture, the intro on the test host: opening, calibration and 7 steps of show.
#   valgrind_runs.sh BUILD_DIR        (a few minutes: memcheck draws some 30 times slower)
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
  --errors-for-leak-kinds=definite --show-leak-kinds=definite --track-origins=yes
  --keep-debuginfo=yes
  --suppressions="$root/tests/soak/valgrind.supp")

# 1. The executable on a virtual X screen.
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
mkdir "$work/intro"
cp "$root/kavrin.dat" "$work/intro/"
(
  cd "$work/intro"
  DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/intro/sound.raw" \
    "${memcheck[@]}" --log-file="$work/intro/memcheck.log" "$build/brevantic-intro"
) &
intro=$!
# The opening takes 3.2 s at 60 Hz, and memcheck runs it some 30 times slower; keys typed during
# it wait in the queue. Escape is typed every few seconds from the first minute on, until the
# intro has gone or half an hour has passed.
sleep 60
for _ in $(seq 600); do
  kill -0 "$intro" 2>/dev/null || break
  DISPLAY=$display xdotool key Escape >/dev/null 2>&1 || true
  sleep 3
done
kill "$intro" 2>/dev/null || true
status=0
wait "$intro" || status=$?
echo "brevantic-intro under memcheck: exit status $status"
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable" \
  "$work/intro/memcheck.log" || true
tr -d '\r' <"$work/intro/kavrin.log" 2>/dev/null | sed 's/^/  /' || true
if [ "$status" -ne 0 ] || ! [ -f "$work/intro/kavrin.log" ]; then
  cat "$work/intro/memcheck.log"
  exit 1
fi

# 2. The test host, through the capture program.
mkdir "$work/capture"
cp "$root/kavrin.dat" "$work/capture/"
status=0
(cd "$work/capture" && "${memcheck[@]}" --log-file="$work/capture/memcheck.log" \
  "$build/brevantic-capture" --frames 300 out >/dev/null) || status=$?
echo "brevantic-capture under memcheck: exit status $status"
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable" \
  "$work/capture/memcheck.log" || true
if [ "$status" -ne 0 ]; then
  cat "$work/capture/memcheck.log"
  exit 1
fi
