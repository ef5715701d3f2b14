# Shared by run.sh and test.sh: install what is missing from Debian's packages, then build.
set -euo pipefail

BREVANTIC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# What the intro needs to build and to run (./run.sh): the compiler, CMake and Ninja, SDL2 and
# libopenmpt with pkg-config to find them, zlib (the capture, configured in the same build, writes
# PNG files with it), and xfonts-base: the X core fonts that SDL's message box draws its text
# with; without them no box can be shown on an X server.
BREVANTIC_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libopenmpt-dev zlib1g-dev
  xfonts-base)
# What the tests and benchmarks add (./test.sh): GoogleTest and Google Benchmark; libpng, which
# reads back the PNG files the capture writes; the 32-bit MinGW compiler, for the check of the
# intro's sources against the real Windows headers; Xvfb, the X screen the tests run the intro on
# (they read it back through libX11), xdotool to type and click into it, and xdpyinfo
# (x11-utils), with which the long memory check waits for its server; dpkg-dev and file: CPack's
# Debian package finds its dependencies with dpkg-shlibdeps, and finds the programs to ask about
# with file; desktop-file-utils checks the desktop entry; the capture's --video runs ffmpeg;
# openbox is the window manager that iconifies the intro's window and takes its focus, as a
# desktop's does; the libFuzzer harnesses are built with clang and its runtime libraries
# (build-fuzz/); the long memory check runs valgrind; Debian's python3 reads the suite's results
# for the slow and skipped tests it names; sway is the Wayland compositor the tests run the intro
# on natively (a headless output, run as an ordinary user), grim takes its screenshots, wtype types
# into it, libwayland-dev lets the tests hold a pointer in its seat, and libdecor-0-plugin-1-cairo
# draws the title bar SDL's Wayland driver asks of libdecor where a compositor draws none;
# xscreensaver is the screensaver daemon the package's hack runs under, from its settings file.
BREVANTIC_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libpng-dev g++-mingw-w64-i686
  xvfb xdotool x11-utils dpkg-dev file desktop-file-utils ffmpeg openbox clang python3
  libclang-rt-14-dev valgrind sway grim wtype libwayland-dev libdecor-0-plugin-1-cairo
  xscreensaver)

# The native Windows build and its run under Wine (scripts/windows_build.sh): the 32-bit and
# 64-bit MinGW compilers, Wine, zip for the package, and dpkg-dev, which unpacks libopenmpt's
# source package.
BREVANTIC_WINDOWS_PACKAGES=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 zip dpkg-dev)

# The arm64 build (scripts/arm64_build.sh): the cross compiler, qemu-user to run its programs, and
# the arm64 development packages of what the project links, dpkg-dev and file for its package.
BREVANTIC_ARM64_PACKAGES=(crossbuild-essential-arm64 qemu-user libsdl2-dev:arm64
  libopenmpt-dev:arm64 zlib1g-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64
  libbenchmark-dev:arm64 libpng-dev:arm64 dpkg-dev file)

brevantic_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Set when apt's package lists no longer match its sources (a new architecture or source entry).
BREVANTIC_APT_STALE=0

# Where apt's configuration is: /etc/apt, or a folder of the same shape in the tests.
BREVANTIC_APT_DIR=${BREVANTIC_APT_DIR:-/etc/apt}

# Debian's source packages of the suites the machine already uses, when no deb-src entry exists:
# libopenmpt for Windows and for the browser is built from the same source package as the
# machine's own libopenmpt-dev. Debian's own entries are in sources.list as one-line entries (the
# installer's and debootstrap's way) or in sources.list.d/debian.sources as deb822 stanzas (the
# container images' way), or both: each deb entry gets its deb-src twin, in
# sources.list.d/brevantic-sources.list or .sources in the same layout. Other files' entries,
# whose archives may keep no source packages, are left alone. The lists are read again by the
# next install or brevantic_apt_update_if_stale.
brevantic_enable_sources() {
  local apt=$BREVANTIC_APT_DIR
  local one_line=$apt/sources.list deb822=$apt/sources.list.d/debian.sources
  local ours=$apt/sources.list.d/brevantic-sources
  if grep -qsE '^[[:space:]]*deb-src[[:space:]]' "$one_line" "$ours.list" ||
    grep -qsiE '^Types:.*[[:space:]]deb-src([[:space:]]|$)' "$deb822" "$ours.sources"; then
    return 0
  fi
  local lines stanzas
  # deb [options] URI SUITE COMPONENT..., less a CD's entries, which have no sources.
  lines=$(sed -nE '/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?cdrom:/d
    s/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$one_line" 2>/dev/null || true)
  # Stanzas, separated by empty lines, whose Types name deb.
  stanzas=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
    { n = split($0, line, "\n"); deb = 0; out = ""
      for (i = 1; i <= n; i++) {
        if (tolower(line[i]) ~ /^types:/ && line[i] ~ /[:[:space:]]deb([[:space:]]|$)/) {
          line[i] = "Types: deb-src"; deb = 1
        }
        out = out (i > 1 ? "\n" : "") line[i]
      }
      if (deb) print out }' "$deb822" 2>/dev/null || true)
  if [ -z "$lines" ] && [ -z "$stanzas" ]; then
    echo "No Debian package entry in $one_line or $deb822 to add source entries for" >&2
    return 1
  fi
  echo "Adding Debian's source entries for the suites in use"
  [ -z "$lines" ] || printf '%s\n' "$lines" | brevantic_write_apt_file "$ours.list"
  [ -z "$stanzas" ] || printf '%s\n' "$stanzas" | brevantic_write_apt_file "$ours.sources"
  BREVANTIC_APT_STALE=1
}

# brevantic_write_apt_file FILE: standard input into FILE, through sudo where it takes root.
brevantic_write_apt_file() {
  if [ -w "$(dirname "$1")" ]; then cat >"$1"; else brevantic_sudo tee "$1" >/dev/null; fi
}

# Packages named NAME:arm64 need dpkg to know the arm64 architecture first.
brevantic_enable_architectures() {
  local package
  for package in "$@"; do
    case $package in *:arm64)
      if ! dpkg --print-foreign-architectures | grep -qx arm64 &&
        [ "$(dpkg --print-architecture)" != arm64 ]; then
        echo "Adding the arm64 architecture to dpkg"
        brevantic_sudo dpkg --add-architecture arm64
        BREVANTIC_APT_STALE=1
      fi
      return 0
      ;;
    esac
  done
}

brevantic_apt_update_if_stale() {
  [ "$BREVANTIC_APT_STALE" -eq 1 ] || return 0
  brevantic_sudo apt-get update -qq
  BREVANTIC_APT_STALE=0
}

# brevantic_install_missing [more packages...]: one apt transaction for everything missing.
brevantic_install_missing() {
  brevantic_enable_architectures "$@"
  local missing=() package
  local -A seen=() # the lists share some packages (dpkg-dev, the 32-bit MinGW compiler)
  for package in "${BREVANTIC_PACKAGES[@]}" "$@"; do
    [ -z "${seen[$package]:-}" ] || continue
    seen[$package]=1
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    brevantic_apt_update_if_stale
    return 0
  fi
  echo "Installing ${missing[*]}"
  BREVANTIC_APT_STALE=1
  brevantic_apt_update_if_stale
  # Packages of a second architecture may bring upgrades of this machine's own libraries; the
  # configuration files kept as they are, nothing asks.
  brevantic_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
    "${missing[@]}" >/dev/null
}

# How long each phase of a script took, printed at its end so that a log shows where time went.
BREVANTIC_PHASES=()
BREVANTIC_PHASE_START=$SECONDS

brevantic_phase_record() { # NAME SECONDS
  BREVANTIC_PHASES+=("$(printf '  %-60s %5d s' "$1" "$2")")
}

# brevantic_phase NAME COMMAND...: runs COMMAND and records its time; a failure stops the script
# as it would without the timing.
brevantic_phase() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  brevantic_phase_record "$name" $((SECONDS - start))
}

# brevantic_background NAME LOG COMMAND...: starts COMMAND beside the script's own work, its output
# in LOG; brevantic_wait NAME collects it.
declare -A BREVANTIC_JOBS=()
brevantic_background() {
  local name=$1 log=$2
  shift 2
  (
    start=$SECONDS
    status=0
    "$@" >"$log" 2>&1 || status=$?
    echo "$status $((SECONDS - start))" >"$log.status"
  ) &
  BREVANTIC_JOBS[$name]="$! $log"
}

# brevantic_wait NAME: waits for a background job; prints its output's last lines and fails when
# it failed, so a broken build stops the script as a build in the foreground does.
brevantic_wait() {
  local name=$1 pid log status seconds
  read -r pid log <<<"${BREVANTIC_JOBS[$name]}"
  wait "$pid" || true
  read -r status seconds <"$log.status" 2>/dev/null || status=1 seconds=0
  brevantic_phase_record "$name (in the background)" "$seconds"
  if [ "$status" -ne 0 ]; then
    echo "$name failed (exit status $status); the end of $log:" >&2
    tail -40 "$log" >&2
    return "$status"
  fi
}

brevantic_print_phases() {
  [ ${#BREVANTIC_PHASES[@]} -gt 0 ] || return 0
  echo
  echo "Time taken, phase by phase:"
  printf '%s\n' "${BREVANTIC_PHASES[@]}"
  printf '  %-60s %5d s\n' "in all" $((SECONDS - BREVANTIC_PHASE_START))
}

# brevantic_fuzz_build DIR: the libFuzzer harnesses and their first inputs, with clang.
brevantic_fuzz_build() {
  local dir=$1
  cmake -S "$BREVANTIC_ROOT" -B "$dir" -G Ninja -DBREVANTIC_FUZZ=ON -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$dir" --parallel "$(nproc)" --target fuzzers
}

# brevantic_configure DIR [cmake options...]
brevantic_configure() {
  local dir=$1
  shift
  cmake -S "$BREVANTIC_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}

# brevantic_build DIR [cmake options...]: every target.
brevantic_build() {
  brevantic_configure "$@"
  cmake --build "$1" --parallel "$(nproc)"
}
