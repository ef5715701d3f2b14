#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a fresh root, checks what it declares and holds, and
# starts the installed intro as its desktop entry does (its command, in its folder) under Xvfb
# with SDL's disk audio: the music must play and the run log must be written.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
xvfb_pid=""
intro_pid=""
cleanup() {
  [ -n "$intro_pid" ] && kill "$intro_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/support/package.sh"

deb=$(make_package "$build" "$work/package")
[ "$(dpkg-deb -f "$deb" Package)" = brevantic-intro ] || fail "the package's name"
depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, one a line (alternatives "a | b" count as both).
depended_on=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//')
root=$work/root
dpkg-deb -x "$deb" "$root"

for file in usr/bin/brevantic-intro usr/bin/brevantic-capture usr/share/brevantic-intro/kavrin.dat \
  usr/share/applications/brevantic-intro.desktop \
  usr/share/icons/hicolor/32x32/apps/brevantic-intro.png \
  usr/share/man/man6/brevantic-intro.6.gz usr/share/man/man1/brevantic-capture.1.gz; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
cmp -s "$root/usr/share/brevantic-intro/kavrin.dat" "$(dirname "$0")/../kavrin.dat" ||
  fail "the packaged music is not kavrin.dat"
# A 32×32 PNG: the signature, then IHDR's width and height.
[ "$(od -An -tx1 -N24 "$root/usr/share/icons/hicolor/32x32/apps/brevantic-intro.png" | tr -d ' \n')" = \
  89504e470d0a1a0a0000000d494844520000002000000020 ] || fail "the icon is not a 32x32 PNG"
for page in man6/brevantic-intro.6.gz man1/brevantic-capture.1.gz; do
  gzip -t "$root/usr/share/man/$page" || fail "$page is not gzip"
  zcat "$root/usr/share/man/$page" | head -1 | grep -q '^\.TH ' || fail "$page is not a man page"
done

# Every shared library the installed programs name comes from a package the package depends on.
for program in "$root"/usr/bin/*; do
  for needed in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    library=$(ldd "$program" | awk -v name="$needed" '$1 == name && $3 ~ /^\// { print $3 }')
    [ -n "$library" ] || fail "$(basename "$program") needs $needed, which is not on this machine"
    owner=""
    for candidate in "$library" "$(readlink -f "$library")" "/usr$library"; do
      owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
    done
    [ -n "$owner" ] || fail "no package owns $library"
    grep -qxF "$owner" <<<"$depended_on" ||
      fail "$(basename "$program") needs $library from $owner, which Depends ($depends) leaves out"
  done
done

# The desktop entry.
entry=$root/usr/share/applications/brevantic-intro.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
path_line=$(sed -n 's/^Path=//p' "$entry")
[ "$exec_line" = /usr/bin/brevantic-intro ] || fail "Exec=$exec_line"
[ "$path_line" = /usr/share/brevantic-intro ] || fail "Path=$path_line"

# The installed intro, started as the entry says, inside the fresh root.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
(cd "$root$path_line" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$work/sound.raw" exec "$root$exec_line") 2>"$work/intro.log" &
intro_pid=$!
# The opening and the calibration come first; the show takes Escape at the end of a step.
for second in $(seq 120); do
  kill -0 "$intro_pid" 2>/dev/null || break
  [ "$second" -ge 5 ] && xdotool key Escape >/dev/null 2>&1 || true
  sleep 1
done
status=0
wait "$intro_pid" || status=$?
intro_pid=""
[ "$status" -eq 0 ] || fail "the intro ended with status $status: $(cat "$work/intro.log")"

log=$root$path_line/kavrin.log
[ -f "$log" ] || fail "no run log in $path_line"
grep -q "Sound is on." "$log" || fail "the log says the sound was off: $(cat "$log")"
[ -s "$work/sound.raw" ] || fail "no sound was played"
# Music, not only silence: some byte of the disk audio is not zero. The device's first buffers
# are silence, so a run shorter than a second (set-up and shutdown alone) may hold no more.
if [ "$(stat -c %s "$work/sound.raw")" -gt 176400 ]; then
  [ -n "$(tr -d '\000' <"$work/sound.raw" | head -c 1)" ] || fail "only silence was played"
fi
echo "The package installs and plays: $(basename "$deb"), Depends: $depends"
