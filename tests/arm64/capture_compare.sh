#!/usr/bin/env bash
# Runs the arm64 brevantic-capture (under qemu-user, through binfmt_misc) and this machine's
# native one with the same options, from the repository's root where kavrin.dat is, and holds
# their output to be the same bytes: every frame, the WAV and the run log.
#   capture_compare.sh ARM64_CAPTURE NATIVE_CAPTURE SOURCE_DIR OPTION...
set -euo pipefail
arm64=$1
native=$2
source_dir=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

machine() { readelf -h "$1" | sed -n 's/^ *Machine: *//p'; }
# Two programs of one architecture would prove nothing.
[ "$(machine "$arm64")" = AArch64 ] || fail "$arm64 is not an arm64 program: $(machine "$arm64")"
[ "$(machine "$native")" != AArch64 ] || fail "$native is not this machine's own program"

cd "$source_dir"
for build in native arm64; do
  start=$(date +%s%N)
  "${!build}" "$@" "$work/$build" >"$work/$build.out" 2>&1 ||
    fail "the $build capture ended with status $?: $(cat "$work/$build.out")"
  echo "$build: $(cat "$work/$build.out") ($((($(date +%s%N) - start) / 1000000)) ms)"
done

frames=$(find "$work/native/frames" -name '*.png' | wc -l)
[ "$frames" -gt 0 ] || fail "the native capture wrote no frames"
[ -s "$work/native/music.wav" ] || fail "the native capture wrote no music"
[ -s "$work/native/kavrin.log" ] || fail "the native capture wrote no run log"
diff -r "$work/native" "$work/arm64" >"$work/differences" ||
  fail "the arm64 capture differs from the native one: $(head -20 "$work/differences")"
echo "The same $frames frames, WAV ($(stat -c %s "$work/native/music.wav") bytes) and run log"
