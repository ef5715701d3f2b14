#!/usr/bin/env bash
# Times brevantic-capture on one minute of intro (3600 flips at 60 Hz) beside the minute it lasts:
# as PNG frames + WAV, as an MP4 video at --scale 4 (1280x960) without frames, and as a 1080p MP4
# (--size 1920x1080: the picture 1440x1080, sharp-filtered) without frames. Run it on an idle
# machine, from anywhere:
#   bench/capture_minute.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$root" # the music, kavrin.dat, is read from the current folder

# measure NAME ARGUMENTS...: wall and CPU seconds (ffmpeg's included) of one capture.
measure() {
  local name=$1
  shift
  local TIMEFORMAT="%R %U %S"
  local times
  times=$({ time "$build/brevantic-capture" --frames 3600 "$@" >/dev/null 2>"$work/err"; } 2>&1) ||
    { cat "$work/err" >&2; exit 1; }
  read -r wall user system <<<"$times"
  awk -v name="$name" -v wall="$wall" -v user="$user" -v sys="$system" 'BEGIN {
    printf "%-28s %6.2f s  %5.1fx real time  %6.2f s of CPU\n", name, wall, 60 / wall,
      user + sys }'
}

echo "one minute of intro: 60.00 s in real time, on $(nproc) cores"
measure "frames + WAV" "$work/frames"
measure "video --scale 4 (no frames)" --video "$work/minute.mp4" --scale 4 --no-frames \
  "$work/video"
echo "video: $(du -h "$work/minute.mp4" | cut -f1)"
measure "video --size 1920x1080" --video "$work/minute-1080p.mp4" --size 1920x1080 --no-frames \
  "$work/video-1080p"
echo "1080p video: $(du -h "$work/minute-1080p.mp4" | cut -f1)"
