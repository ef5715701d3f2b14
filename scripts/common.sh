# Shared by run.sh and test.sh: install what is missing from Debian's packages, then build.
set -euo pipefail

BREVANTIC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# xfonts-base: the X core fonts that SDL's message box draws its text with; without them no box
# can be shown on an X server. dpkg-dev and file: CPack's Debian package finds its dependencies
# with dpkg-shlibdeps, and finds the programs to ask about with file.
BREVANTIC_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libopenmpt-dev libgtest-dev
  libgmock-dev libbenchmark-dev zlib1g-dev libpng-dev g++-mingw-w64-i686 xvfb xdotool x11-utils
  x11-apps xauth xfonts-base dpkg-dev file desktop-file-utils)
# Only the tests need these: the capture's --video runs ffmpeg; openbox is the window manager
# that iconifies the intro's window and takes its focus, as a desktop's does; the libFuzzer
# harnesses are built with clang and its runtime libraries (build-fuzz/); the long memory check
# runs valgrind.
BREVANTIC_TEST_PACKAGES=(ffmpeg openbox clang libclang-rt-14-dev valgrind)

# The native Windows build and its run under Wine (scripts/windows_build.sh): the 64-bit MinGW
# compiler beside the 32-bit one, Wine, zip for the package (dpkg-dev, above, unpacks libopenmpt's
# source package).
BREVANTIC_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 wine64 zip)

# The arm64 build (scripts/arm64_build.sh): the cross compiler, qemu-user to run its programs, and
# the arm64 development packages of what the project links.
BREVANTIC_ARM64_PACKAGES=(crossbuild-essential-arm64 qemu-user libsdl2-dev:arm64
  libopenmpt-dev:arm64 zlib1g-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64
  libbenchmark-dev:arm64 libpng-dev:arm64)

brevantic_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# brevantic_install_missing [more packages...]
brevantic_install_missing() {
  local missing=()
  for package in "${BREVANTIC_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}"
  brevantic_sudo apt-get update -qq
  # Packages of a second architecture may bring upgrades of this machine's own libraries; the
  # configuration files kept as they are, nothing asks.
  brevantic_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
    "${missing[@]}" >/dev/null
}

# brevantic_fuzz_build DIR: the libFuzzer harnesses and their first inputs, with clang.
brevantic_fuzz_build() {
  local dir=$1
  cmake -S "$BREVANTIC_ROOT" -B "$dir" -G Ninja -DBREVANTIC_FUZZ=ON -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$dir" --parallel "$(nproc)" --target fuzzers
}

# brevantic_build DIR [cmake options...]
brevantic_build() {
  local dir=$1
  shift
  cmake -S "$BREVANTIC_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
