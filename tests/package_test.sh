#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a fresh root, checks what it declares and holds, and
# starts the installed intro under Xvfb with SDL's disk audio as a user would: typed in a home
# folder without music, as the desktop entry says, and from a folder the user cannot write. Each
# time the installed music must play and the run log must be where the user can find it.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
xvfb_pid=""
intro_pid=""
cleanup() {
  [ -n "$intro_pid" ] && kill "$intro_pid" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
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
  usr/share/man/man6/brevantic-intro.6.gz usr/share/man/man1/brevantic-capture.1.gz \
  usr/share/xscreensaver/config/brevantic-intro.xml \
  usr/share/applications/screensavers/brevantic-intro.desktop; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
cmp -s "$root/usr/share/doc/brevantic-intro/copyright" "$(dirname "$0")/../LICENSE" ||
  fail "the package's copyright file is not the project's LICENSE"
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

# The desktop entry: the installed program, run in the user's state folder; no fixed folder.
entry=$root/usr/share/applications/brevantic-intro.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "/usr/bin/brevantic-intro --state-folder" ] || fail "Exec=$exec_line"
! grep -q '^Path=' "$entry" || fail "the desktop entry still has a fixed folder: $(grep '^Path=' "$entry")"

# The screensaver's hack: the installed intro where XScreenSaver looks, by a link that stays
# within the package; its settings name it as XScreenSaver's programs line does and run it on
# the root window (or the one XSCREENSAVER_WINDOW names); MATE's and Xfce's entry runs the same.
hack=usr/libexec/xscreensaver/brevantic-intro
[ -L "$root/$hack" ] || fail "$hack is not a link"
[ "$(readlink -f "$root/$hack")" = "$(readlink -f "$root/usr/bin/brevantic-intro")" ] ||
  fail "$hack leads to $(readlink "$root/$hack"), not the installed intro"
[ "$(/usr/bin/python3 -c 'import sys, xml.dom.minidom as x
saver = x.parse(sys.argv[1]).documentElement
print(saver.tagName, saver.getAttribute("name"),
      *[c.getAttribute("arg") for c in saver.getElementsByTagName("command")])' \
  "$root/usr/share/xscreensaver/config/brevantic-intro.xml")" = "screensaver brevantic-intro -root" ] ||
  fail "the hack's settings do not name brevantic-intro with -root"
saver_entry=$root/usr/share/applications/screensavers/brevantic-intro.desktop
desktop-file-validate "$saver_entry" || fail "the screensaver's desktop entry is not valid"
saver_exec=$(sed -n 's/^Exec=//p' "$saver_entry")
[ "$saver_exec" = "/$hack -root" ] || fail "the screensaver's Exec=$saver_exec"

# The installed capture started from an empty folder finds the installed music, as the intro
# does; with the installed music taken away it says so in one line and records silence.
# nonzero_bytes FILE: how many bytes of FILE are not zero.
nonzero_bytes() { tr -d '\000' <"$1" | wc -c; }
captured=$work/capture-empty
mkdir "$captured"
(cd "$captured" && "$root/usr/bin/brevantic-capture" --frames 200 out) 2>"$work/capture.log" ||
  fail "the installed capture failed: $(cat "$work/capture.log")"
grep -q "Sound is on." "$captured/out/kavrin.log" ||
  fail "the installed capture did not find the installed music: $(cat "$captured/out/kavrin.log")"
[ "$(nonzero_bytes "$captured/out/music.wav")" -gt 100000 ] || fail "the installed capture recorded silence"
mv "$root/usr/share/brevantic-intro/kavrin.dat" "$work/kavrin.dat.aside"
(cd "$captured" && "$root/usr/bin/brevantic-capture" --frames 200 out) 2>"$work/capture.log" ||
  fail "the capture without music failed: $(cat "$work/capture.log")"
mv "$work/kavrin.dat.aside" "$root/usr/share/brevantic-intro/kavrin.dat"
grep -qx "brevantic-capture: no kavrin.dat in $(readlink -f "$captured") or $(readlink -f "$root")/usr/share/brevantic-intro: the recording is silent" \
  "$work/capture.log" || fail "the capture without music did not say so: $(cat "$work/capture.log")"
grep -q "Sound is off." "$captured/out/kavrin.log" ||
  fail "the capture without music says: $(cat "$captured/out/kavrin.log")"
# The WAV's header alone is not zero.
[ "$(nonzero_bytes "$captured/out/music.wav")" -lt 44 ] || fail "the capture without music recorded sound"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"

# Whoever owns everything can write anywhere; the run from an unwritable folder is then made as
# another user. That user must reach the fresh root and its own home.
chmod 755 "$work"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  # In a sanitizer build that user reads the leak checker's suppressions too, wherever the clone
  # is (a clone in /root is closed to it).
  if [[ ${LSAN_OPTIONS:-} == *suppressions=* ]]; then
    suppressions=${LSAN_OPTIONS#*suppressions=}
    suppressions=${suppressions%%:*}
    install -m 644 "$suppressions" "$work/lsan.supp"
    export LSAN_OPTIONS=${LSAN_OPTIONS/suppressions=$suppressions/suppressions=$work/lsan.supp}
  fi
fi

# run_installed NAME FOLDER HOME [COMMAND...]: the installed intro started in FOLDER with HOME,
# the user's environment otherwise (no SDL video driver named), ended with Escape once the show
# runs. Its sound goes to HOME/sound.raw, its stderr to $work/NAME.log.
run_installed() {
  local name=$1 folder=$2 home=$3
  shift 3
  (cd "$folder" && env -u SDL_VIDEODRIVER -u XDG_STATE_HOME HOME="$home" SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE="$home/sound.raw" "$@") 2>"$work/$name.log" &
  intro_pid=$!
  # The opening and the calibration come first; the show takes Escape at the end of a step.
  for second in $(seq 120); do
    kill -0 "$intro_pid" 2>/dev/null || break
    [ "$second" -ge 5 ] && xdotool key Escape >/dev/null 2>&1 || true
    sleep 1
  done
  local status=0
  wait "$intro_pid" || status=$?
  intro_pid=""
  [ "$status" -eq 0 ] || fail "$name: the intro ended with status $status: $(cat "$work/$name.log")"
}

# played_music NAME HOME LOG: the run left its log at LOG, and the installed music played.
played_music() {
  local name=$1 home=$2 log=$3
  [ -f "$log" ] || fail "$name: no run log at $log: $(find "$home" -name kavrin.log)"
  grep -q "Sound is on." "$log" || fail "$name: the log says the sound was off: $(cat "$log")"
  [ -s "$home/sound.raw" ] || fail "$name: no sound was played"
  # Music, not only silence: some byte of the disk audio is not zero. The device's first
  # buffers are silence, so a run shorter than a second (set-up and shutdown alone) may hold
  # no more.
  if [ "$(stat -c %s "$home/sound.raw")" -gt 176400 ]; then
    [ -n "$(tr -d '\000' <"$home/sound.raw" | head -c 1)" ] || fail "$name: only silence was played"
  fi
}

# Typed in a terminal in the home folder, which has no music: the installed one plays, and the
# log is written there.
home=$work/home
mkdir "$home"
run_installed typed "$home" "$home" "$root/usr/bin/brevantic-intro"
played_music typed "$home" "$home/kavrin.log"
[ ! -e "$home/.local/state/brevantic-intro/kavrin.log" ] || fail "typed: a log in the state folder"

# Started as the desktop entry says, in the home folder as a menu does: the log goes to the
# user's state folder.
home=$work/desktop-home
mkdir "$home"
read -r -a command <<<"$exec_line"
run_installed desktop "$home" "$home" "$root${command[0]}" "${command[@]:1}"
played_music desktop "$home" "$home/.local/state/brevantic-intro/kavrin.log"
[ ! -e "$home/kavrin.log" ] || fail "desktop: a log in the home folder"
[ "$(stat -c %a "$home/.local/state")" = 700 ] || fail "desktop: the state folder is not the user's alone"

# Started in a folder the user cannot write (the data folder itself, as menus once did): the log
# goes to the state folder, and the music is the folder's own.
home=$work/other-home
mkdir "$home"
chmod 555 "$root/usr/share/brevantic-intro"
[ ${#as_user[@]} -eq 0 ] || chown 65534:65534 "$home"
run_installed unwritable "$root/usr/share/brevantic-intro" "$home" "${as_user[@]}" \
  "$root/usr/bin/brevantic-intro"
played_music unwritable "$home" "$home/.local/state/brevantic-intro/kavrin.log"
[ ! -e "$root/usr/share/brevantic-intro/kavrin.log" ] || fail "unwritable: a log in the data folder"
# Run as MATE's screensaver runs it, from its entry, in a folder of its own: it draws until
# SIGTERM, which ends it at once; it leaves nothing in the folder and plays nothing.
home=$work/hack-home
mkdir -p "$home/folder"
read -r -a command <<<"$saver_exec"
(cd "$home/folder" && env -u SDL_VIDEODRIVER -u XDG_STATE_HOME HOME="$home" SDL_AUDIODRIVER=disk \
  SDL_DISKAUDIOFILE="$home/sound.raw" "$root${command[0]}" "${command[@]:1}") 2>"$work/hack.log" &
intro_pid=$!
sleep 3
if ! kill -0 "$intro_pid" 2>/dev/null; then
  status=0
  wait "$intro_pid" || status=$?
  intro_pid=""
  kill -0 "$xvfb_pid" 2>/dev/null || echo "Xvfb has ended too: $(cat "$work/xvfb.log")" >&2
  fail "the hack ended by itself with status $status, $(ls "$home/.local/state/brevantic-intro" 2>/dev/null | tr '\n' ' ')in its state folder: $(cat "$work/hack.log")"
fi
kill -TERM "$intro_pid"
status=0
wait "$intro_pid" || status=$?
intro_pid=""
[ "$status" -eq 0 ] || [ "$status" -eq 143 ] || fail "the hack ended with status $status: $(cat "$work/hack.log")"
[ -z "$(ls -A "$home/folder")" ] || fail "the hack left $(ls -A "$home/folder") in its folder"
[ ! -e "$home/sound.raw" ] || fail "the hack played sound"
[ ! -s "$work/hack.log" ] || fail "the hack said: $(cat "$work/hack.log")"
echo "The package installs and plays: $(basename "$deb"), Depends: $depends"
