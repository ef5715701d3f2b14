#!/usr/bin/env bash
# Builds libopenmpt for a target Debian ships no build of, from Debian's own source package of the
# native libopenmpt-dev, once, into a cache outside the clone; prints the install prefix
# (include/libopenmpt/ and lib/libopenmpt.a) on stdout.
#   scripts/libopenmpt.sh i686|x86_64   Windows, with the MinGW-w64 cross compilers
#   scripts/libopenmpt.sh web           the browser, with emscripten
# The build is cmake/libopenmpt/CMakeLists.txt. The cache is keyed on the source version, the
# compiler and that build's own text, so a new package of either, or a change of the build, makes
# it again. BREVANTIC_CACHE_DIR moves the cache (default: ~/.cache/brevantic). On a new machine a
# build takes a minute or two of both processors; later calls return at once.
source "$(dirname "$0")/common.sh"

target=${1:?usage: $0 i686|x86_64|web}
case $target in
  i686 | x86_64)
    triple=$target-w64-mingw32
    compiler="$("$triple-g++-posix" -dumpfullversion)-$(dpkg-query -W -f='${Version}' mingw-w64-common)"
    configure=(cmake -DCMAKE_TOOLCHAIN_FILE="$BREVANTIC_ROOT/cmake/mingw-toolchain.cmake"
      -DBREVANTIC_WINDOWS_ARCH="$target")
    ;;
  web)
    triple=em++
    # The upstream part of the package's version (3.1.6 of 3.1.6~dfsg-5).
    compiler=$(dpkg-query -W -f='${Version}' emscripten | sed 's/[~+-].*//')
    source "$BREVANTIC_ROOT/scripts/web_build.sh" # the environment emscripten's tools run in
    export NODE_OPTIONS=--no-experimental-fetch
    configure=(emcmake cmake)
    ;;
  *)
    echo "$0: unknown target $target" >&2
    exit 2
    ;;
esac

# The architecture is named: with a second architecture's libopenmpt-dev installed (the arm64
# build), the bare name matches both and prints both versions run together.
version=$(dpkg-query -W -f='${source:Version}' "libopenmpt-dev:$(dpkg --print-architecture)")
recipe=$(sha256sum "$BREVANTIC_ROOT/cmake/libopenmpt/CMakeLists.txt" | cut -c1-12)
cache=${BREVANTIC_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brevantic}
prefix=$cache/libopenmpt-$version-$triple-$compiler-$recipe

mkdir -p "$cache"
exec 9>"$cache/libopenmpt-$target.lock"
flock 9 # one build per target at a time; a second caller waits and then finds it done
if [ -f "$prefix/lib/libopenmpt.a" ]; then
  echo "$prefix"
  exit 0
fi

brevantic_enable_sources >&2
brevantic_apt_update_if_stale >&2

work=$(mktemp -d "$cache/build-$target.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "Building libopenmpt $version for $triple (once)" >&2
apt-get source -qq --download-only "libopenmpt=$version" >&2
dpkg-source -x --no-check libopenmpt_*.dsc source >/dev/null
{
  "${configure[@]}" -S "$BREVANTIC_ROOT/cmake/libopenmpt" -B build -G Ninja \
    -DOPENMPT_SOURCE="$work/source" -DCMAKE_INSTALL_PREFIX="$work/install" &&
    cmake --build build --parallel "$(nproc)" &&
    cmake --install build
} >"$work/build.log" 2>&1 || {
  tail -40 "$work/build.log" >&2
  exit 1
}
rm -rf "$prefix"
mv "$work/install" "$prefix"
echo "$prefix"
