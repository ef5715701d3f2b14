#!/usr/bin/env bash
# Draws the README's pictures with brevantic-capture: a still of each effect, a detail in each way
# of scaling and an animated picture of the show, all from one capture of the intro's first 15
# seconds at 24 bits.
#   tools/readme_pictures.sh [BUILD_DIR]     (default build/; needs ffmpeg) writes docs/pictures/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$root/docs/pictures
command -v ffmpeg >/dev/null || {
  echo "readme_pictures: needs ffmpeg (apt-get install ffmpeg)" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The opening flips 20 + 80 + 80 + 14 times, the calibration about 60; Space at flip 600 shows
# the meter from the next step on. The capture reads kavrin.dat from the repository's root.
(cd "$root" && "$build/brevantic-capture" --frames 900 --key 600:space "$work/run")
mkdir -p "$out"
frame() { printf '%s/run/frames/%06d.png' "$work" "$1"; }

# Stills at twice the size, every pixel a sharp 2×2 block; a run that ended before the flip
# (an intro without its show) has none to give.
still() {
  [ -f "$(frame "$1")" ] || {
    echo "readme_pictures: no flip $1, so no $2.png" >&2
    return 0
  }
  ffmpeg -v error -y -i "$(frame "$1")" -vf scale=640:480:flags=neighbor -update 1 "$out/$2.png"
}
still 14 fade_up
still 70 slide_in
still 150 logo_split
still 189 name_reveal
still 420 show
still 700 fps_meter

# The two ways of scaling on a 1920×1080 screen, the same 80×60 display pixels of the show (from 88,96) at
# the size each shows them: whole, 4× (1280×960, each pixel a 4×4 block); sharp, 1440×1080 (each
# pixel a 5×5 block filtered linearly down, as the host and the capture's --size do).
ffmpeg -v error -y -i "$(frame 420)" -vf scale=1280:960:flags=neighbor,crop=320:240:352:384 \
  -update 1 "$out/scaling_whole.png"
ffmpeg -v error -y -i "$(frame 420)" \
  -vf scale=1600:1200:flags=neighbor,scale=1440:1080:flags=fast_bilinear,crop=360:270:396:432 \
  -update 1 "$out/scaling_sharp.png"

# Four seconds of the show at 30 pictures a second (every second flip), lossy WebP.
[ -f "$(frame 839)" ] || {
  echo "readme_pictures: no flip 839, so no show.webp" >&2
  exit 0
}
ffmpeg -v error -y -framerate 60 -start_number 360 -i "$work/run/frames/%06d.png" -frames:v 240 \
  -vf fps=30 -c:v libwebp -lossless 0 -q:v 75 -loop 0 "$out/show.webp"
ls -l "$out"
