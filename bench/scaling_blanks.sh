#!/usr/bin/env bash
# The blanks the show misses full screen on a 1920×1080 Xvfb in each way of scaling, alternating:
# each run shows the intro for SECONDS (the opening included), ends it with Escape and prints the
# flips and missed blanks of its frame statistics. Run it on an idle machine:
#   bench/scaling_blanks.sh [BUILD_DIR] [ROUNDS] [SECONDS]     (defaults: build/, 2, 25)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-2}
seconds=${3:-25}
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
cd "$root" # the music, kavrin.dat
for round in $(seq "$rounds"); do
  for mode in whole sharp; do
    stats=$work/$mode-$round.txt
    SDL_AUDIODRIVER=dummy "$build/brevantic-intro" --scaling "$mode" --frame-stats "$stats" &
    intro=$!
    sleep "$seconds"
    xdotool key Escape
    wait "$intro"
    printf '%s round %d: %s\n' "$mode" "$round" "$(grep -o 'flips=[0-9]* missed_blanks=[0-9]*' "$stats")"
  done
done
