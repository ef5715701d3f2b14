#!/usr/bin/env bash
# Times brevantic-capture on one minute of intro (3600 flips at 60 Hz) beside the minute it lasts:
# as PNG frames + WAV, as an MP4 video at --scale 4 (1280x960) without frames, and as a 1080p MP4
# (--size 1920x1080: the picture 1440x1080, sharp-filtered) without frames. Each video is also
# made by ffmpeg alone from the same pictures, made beforehand and read from memory, with the
# capture's own video options and no sound: the capture's time over that one is what the capture
# costs beyond its encoder. Run it on an idle machine, from anywhere; `taskset -c 0,1` before it
# gives the capture and ffmpeg two processors. FLIPS times that many instead of the minute's:
#   bench/capture_minute.sh [BUILD_DIR [FLIPS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
flips=${2:-3600}
work=$(mktemp -d)
# The pictures made beforehand are kept in memory, a few gigabytes at a time.
pictures=$(mktemp -d -p "$([ -d /dev/shm ] && echo /dev/shm || echo "$work")")
trap 'rm -rf "$work" "$pictures"' EXIT
cd "$root" # the music, kavrin.dat, is read from the current folder

# timed NAME COMMAND...: wall and CPU seconds (its children's included) of the command, printed
# unless NAME is empty, and added to `wall_total` and `cpu_total`.
wall_total=0 cpu_total=0
timed() {
  local name=$1
  shift
  local TIMEFORMAT="%R %U %S" times wall user system
  times=$({ time "$@" >/dev/null 2>"$work/err"; } 2>&1) || { cat "$work/err" >&2; exit 1; }
  read -r wall user system <<<"$times"
  wall_total=$(awk -v a="$wall_total" -v b="$wall" 'BEGIN { print a + b }')
  cpu_total=$(awk -v a="$cpu_total" -v b="$user" -v c="$system" 'BEGIN { print a + b + c }')
  [ -z "$name" ] && return
  awk -v name="$name" -v wall="$wall" -v user="$user" -v sys="$system" -v flips="$flips" 'BEGIN {
    printf "%-34s %6.2f s  %5.1fx real time  %6.2f s of CPU\n", name, wall, flips / 60 / wall,
      user + sys }'
}

capture() { "$build/brevantic-capture" --frames "$flips" "$@"; }
ffmpeg=$(command -v ffmpeg)

# A stand-in for ffmpeg, first on PATH for one capture: it keeps the capture's arguments, and the
# bytes of the pictures from FIRST_BYTE, COUNT of them, and takes the rest and the sound unread.
mkdir "$work/keeper"
cat >"$work/keeper/ffmpeg" <<'EOF'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$KEEP_ARGUMENTS"
cat <&3 >/dev/null &
{ head -c "$KEEP_FROM" >/dev/null; head -c "$KEEP_COUNT" >"$KEEP_PICTURES"; cat >/dev/null; }
wait
EOF
chmod +x "$work/keeper/ffmpeg"

# The capture's ffmpeg command without the sound, reading its pictures from a file instead:
# printed one argument a line, from the arguments it was given.
video_alone() {
  python3 - "$@" <<'EOF'
import sys
arguments_file, ffmpeg, pictures = sys.argv[1:4]
arguments = open(arguments_file).read().split("\n")[:-1]
arguments[0] = ffmpeg
sound = arguments.index("pipe:3")
# The sound's input (from its -probesize), its map and its encoder's options go.
start = max(i for i in range(sound) if arguments[i] == "-probesize")
arguments = arguments[:start] + arguments[sound + 1:]
kept, skip = [], 0
for i, argument in enumerate(arguments):
    if skip:
        skip -= 1
    elif argument == "-map" or argument in ("-c:a", "-aac_coder", "-b:a"):
        skip = 1
    else:
        kept.append(pictures if argument == "pipe:0" else argument)
kept[-1:-1] = ["-an"]
print("\n".join(kept))
EOF
}

# picture_bytes ARGUMENTS_FILE: the bytes of one of the capture's pictures.
picture_bytes() {
  python3 - "$1" <<'EOF'
import sys
arguments = open(sys.argv[1]).read().split("\n")
width, height = map(int, arguments[arguments.index("-video_size") + 1].split("x"))
planes = {"yuv420p": 1.5, "yuv444p": 3, "gbrp": 3}[arguments[arguments.index("-pix_fmt") + 1]]
print(int(width * height * planes))
EOF
}

# measure_video NAME VIDEO CAPTURE_ARGUMENTS...: the capture of a video, then ffmpeg alone on its
# pictures, in parts of at most 6 GB of pictures each, and the one's time over the other's.
measure_video() {
  local name=$1 video=$2
  shift 2
  wall_total=0
  timed "$name" capture "$@"
  local captured=$wall_total
  echo "  the video: $(du -h "$video" | cut -f1)"
  export KEEP_ARGUMENTS="$work/arguments" KEEP_PICTURES="$pictures/part" KEEP_FROM=0 KEEP_COUNT=0
  PATH="$work/keeper:$PATH" capture "$@" >/dev/null 2>&1
  local bytes parts
  bytes=$(picture_bytes "$work/arguments")
  parts=$(((flips * bytes + 6000000000 - 1) / 6000000000))
  local per_part=$(((flips + parts - 1) / parts)) part
  local -a alone
  mapfile -t alone < <(video_alone "$work/arguments" "$ffmpeg" "$pictures/part")
  alone[${#alone[@]} - 1]="$work/alone.mp4"
  wall_total=0 cpu_total=0
  for ((part = 0; part < parts; part++)); do
    KEEP_FROM=$((part * per_part * bytes)) KEEP_COUNT=$((per_part * bytes)) \
      PATH="$work/keeper:$PATH" capture "$@" >/dev/null 2>&1
    timed "" "${alone[@]}"
  done
  rm -f "$pictures/part"
  awk -v name="  x264 alone, the same pictures" -v wall="$wall_total" -v cpu="$cpu_total" \
    -v flips="$flips" -v captured="$captured" -v parts="$parts" 'BEGIN {
    printf "%-34s %6.2f s  %5.1fx real time  %6.2f s of CPU (in %d part%s)\n", name, wall,
      flips / 60 / wall, cpu, parts, (parts > 1 ? "s" : "")
    printf "%-34s %6.2f\n", "  the capture / x264 alone", captured / wall }'
}

awk -v flips="$flips" -v processors="$(nproc)" 'BEGIN {
  printf "%d flips of intro: %.2f s in real time, on %d processors\n", flips, flips / 60, processors }'
timed "frames + WAV" capture "$work/frames"
measure_video "video --scale 4 (no frames)" "$work/minute.mp4" --video "$work/minute.mp4" \
  --scale 4 --no-frames "$work/video"
measure_video "video --size 1920x1080 (no frames)" "$work/minute-1080p.mp4" \
  --video "$work/minute-1080p.mp4" --size 1920x1080 --no-frames "$work/video-1080p"
