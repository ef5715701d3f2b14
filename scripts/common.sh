# Shared by run.sh and test.sh: install what is missing from Debian's packages, then build.
set -euo pipefail

BREVANTIC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BREVANTIC_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libopenmpt-dev libgtest-dev
  libgmock-dev libbenchmark-dev g++-mingw-w64-i686 xvfb xdotool x11-utils x11-apps xauth)

# The native Windows build and its run under Wine (scripts/windows_build.sh): the 64-bit MinGW
# compiler, dpkg-dev for libopenmpt's source package, Wine, zip for the package.
BREVANTIC_WINDOWS_PACKAGES=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 dpkg-dev wine64 zip)

# brevantic_install_missing [more packages...]: the packages above and those named.
brevantic_install_missing() {
  local missing=()
  for package in "${BREVANTIC_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# brevantic_build DIR [cmake options...]
brevantic_build() {
  local dir=$1
  shift
  cmake -S "$BREVANTIC_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
