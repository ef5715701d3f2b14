#!/usr/bin/env bash
# Cross-builds the intro for arm64 Linux into build-arm64/, installing what is missing first, and
# lets this machine run arm64 programs under qemu-user.
#   scripts/arm64_build.sh              the intro, the capture program, the tests, the benchmarks
#   scripts/arm64_build.sh --package    and the Debian package, build-arm64/*_arm64.deb
#   scripts/arm64_build.sh TARGET...    only those targets (test.sh builds what its tests need)
#   scripts/arm64_build.sh -DNAME=VALUE ...  CMake settings for build-arm64/
# Adding the arm64 architecture makes apt bring this machine's own libraries (libc6, zlib1g, ...)
# to the point release of their arm64 twins, so the install may upgrade some amd64 packages.
source "$(dirname "$0")/common.sh"

# The kernel starts arm64 programs through qemu-aarch64 once binfmt_misc knows their ELF header:
# the tests run the capture program, the intro and the build's tools as a user would. Mounts
# binfmt_misc and adds the one entry, only when no enabled entry for arm64 programs exists; both
# last until the machine restarts (`echo -1 > /proc/sys/fs/binfmt_misc/qemu-aarch64` removes it).
brevantic_register_qemu_aarch64() {
  [ "$(uname -m)" = aarch64 ] && return 0
  local binfmt=/proc/sys/fs/binfmt_misc
  if [ ! -e "$binfmt/register" ]; then
    echo "Mounting binfmt_misc"
    brevantic_sudo mount -t binfmt_misc binfmt_misc "$binfmt"
  fi
  local entry
  for entry in "$binfmt"/*; do
    grep -qx enabled "$entry" 2>/dev/null &&
      grep -qx 'magic 7f454c460201010000000000000000000200b700' "$entry" && return 0
  done
  if [ -e "$binfmt/qemu-aarch64" ]; then
    echo 1 | brevantic_sudo tee "$binfmt/qemu-aarch64" >/dev/null
    return 0
  fi
  echo "Registering /usr/bin/qemu-aarch64 for arm64 programs with binfmt_misc"
  # The ELF header of a 64-bit little-endian executable or shared object for AArch64 (machine
  # 183), as qemu's own scripts give it; the kernel decodes the \x escapes.
  echo ':qemu-aarch64:M::\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-aarch64:' |
    brevantic_sudo tee "$binfmt/register" >/dev/null
}

brevantic_install_missing "${BREVANTIC_ARM64_PACKAGES[@]}"
brevantic_register_qemu_aarch64

out=$BREVANTIC_ROOT/build-arm64
options=()
targets=()
package=0
for argument in "$@"; do
  case $argument in
  --package) package=1 ;;
  -D*) options+=("$argument") ;;
  *) targets+=(--target "$argument") ;;
  esac
done
cmake -S "$BREVANTIC_ROOT" -B "$out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$BREVANTIC_ROOT/cmake/aarch64-toolchain.cmake" "${options[@]}" >/dev/null
cmake --build "$out" --parallel "$(nproc)" "${targets[@]}"
if [ "$package" -eq 1 ]; then
  (cd "$out" && cpack >/dev/null)
  ls "$out"/*_arm64.deb
fi
