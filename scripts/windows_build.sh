#!/usr/bin/env bash
# Builds the native Windows program, brevantic-intro.exe, for i686 and x86_64 into
# build-windows/<arch>/, installing what is missing first; libopenmpt for each is built once and
# cached (scripts/libopenmpt.sh).
#   scripts/windows_build.sh            both executables
#   scripts/windows_build.sh --package  and build-windows/brevantic-intro-windows.zip with both,
#                                       the screensaver, kavrin.dat, a read-me and the licence
source "$(dirname "$0")/common.sh"
brevantic_install_missing "${BREVANTIC_WINDOWS_PACKAGES[@]}"

out=$BREVANTIC_ROOT/build-windows
for arch in i686 x86_64; do
  prefix=$("$BREVANTIC_ROOT/scripts/libopenmpt.sh" "$arch")
  brevantic_build "$out/$arch" -DCMAKE_TOOLCHAIN_FILE="$BREVANTIC_ROOT/cmake/mingw-toolchain.cmake" \
    -DBREVANTIC_WINDOWS_ARCH="$arch" -DOPENMPT_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release
done

if [ "${1:-}" = "--package" ]; then
  staging=$out/package/brevantic-intro
  rm -rf "$out/package" "$out/brevantic-intro-windows.zip"
  mkdir -p "$staging"
  cp "$out/i686/brevantic-intro.exe" "$staging/brevantic-intro.exe"
  cp "$out/x86_64/brevantic-intro.exe" "$staging/brevantic-intro-x64.exe"
  cp "$out/i686/brevantic-intro.scr" "$staging/brevantic-intro.scr"
  cp "$BREVANTIC_ROOT/kavrin.dat" "$staging/"
  # Windows wants CR LF in a text file it opens in Notepad.
  sed 's/$/\r/' "$BREVANTIC_ROOT/packaging/windows-readme.txt" >"$staging/README.txt"
  sed 's/$/\r/' "$BREVANTIC_ROOT/LICENSE" >"$staging/LICENSE.txt"
  (cd "$out/package" && zip -q -X -r "$out/brevantic-intro-windows.zip" brevantic-intro)
  echo "$out/brevantic-intro-windows.zip"
fi
