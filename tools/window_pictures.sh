#!/usr/bin/env bash
# Screenshots of the intro's window resized to 1000×700, in each way of scaling, for the docs:
# the window's picture follows its size, the largest whole multiple (`whole`) or the largest 4:3
# (`sharp`), centred on black. On a private Xvfb, with the show silent.
#   tools/window_pictures.sh [BUILD_DIR]   (default build/; needs Xvfb, xdotool and ffmpeg)
# writes docs/pictures/window_whole.png and docs/pictures/window_sharp.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$root/docs/pictures
for program in Xvfb xdotool ffmpeg; do
  command -v "$program" >/dev/null || {
    echo "window_pictures: needs $program" >&2
    exit 1
  }
done
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
intro=
trap 'kill $intro $server 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$out"
for mode in whole sharp; do
  (cd "$root" && SDL_AUDIODRIVER=dummy exec "$build/brevantic-intro" --window --scaling "$mode") &
  intro=$!
  window=$(xdotool search --sync --name '^Brevantic Intro$' | head -1)
  xdotool windowsize "$window" 1000 700 windowmove "$window" 0 0
  sleep 8 # the opening and the calibration: the show has begun
  ffmpeg -v error -y -f x11grab -video_size 1000x700 -i "$display+0,0" -frames:v 1 \
    -update 1 "$out/window_$mode.png"
  kill "$intro"
  wait "$intro" || true
done
ls -l "$out"/window_*.png
