#!/usr/bin/env bash
# Builds libopenmpt for Windows from Debian's own source package with the MinGW cross compiler,
# once, into a cache outside the clone; prints the install prefix (include/ and lib/) on stdout.
#   scripts/windows_libopenmpt.sh i686|x86_64
# The cache is keyed on the source version (the same as the Linux build's libopenmpt-dev) and on
# the compiler, so a new package of either builds it again. BREVANTIC_CACHE_DIR moves the cache
# (default: ~/.cache/brevantic). A build takes several minutes per architecture; later calls
# return at once.
set -euo pipefail

arch=${1:?usage: $0 i686|x86_64}
case "$arch" in i686 | x86_64) ;; *)
  echo "$0: unknown architecture $arch" >&2
  exit 2
  ;;
esac
triple=$arch-w64-mingw32
# The -posix compilers: libopenmpt's C++ needs the standard library's threads.
compiler=$triple-g++-posix
c_compiler=$triple-gcc-posix

version=$(dpkg-query -W -f='${Version}' "libopenmpt-dev:$(dpkg --print-architecture)")
compiler_version="$($compiler -dumpfullversion)-$(dpkg-query -W -f='${Version}' mingw-w64-common)"
cache=${BREVANTIC_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brevantic}
prefix=$cache/libopenmpt-$version-$triple-gcc$compiler_version

mkdir -p "$cache"
exec 9>"$cache/libopenmpt-$triple.lock"
flock 9 # one build per target at a time; a second caller waits and then finds it done
if [ -f "$prefix/lib/libopenmpt.a" ]; then
  echo "$prefix"
  exit 0
fi

# A source entry for the suites the binary packages come from.
source "$(dirname "$0")/common.sh"
brevantic_enable_sources >&2
brevantic_apt_update_if_stale >&2

work=$(mktemp -d "$cache/build-$triple.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "Building libopenmpt $version for $triple (several minutes, once)" >&2
apt-get source -qq --download-only "libopenmpt=$version" >&2
dpkg-source -x --no-check libopenmpt_*.dsc source >/dev/null
cd source
./configure --host="$triple" CC="$c_compiler" CXX="$compiler" CXXFLAGS=-O2 CFLAGS=-O2 \
  --prefix="$work/install" --disable-shared --enable-static --disable-openmpt123 \
  --disable-examples --disable-tests --disable-doxygen-doc --without-zlib --without-mpg123 \
  --without-ogg --without-vorbis --without-vorbisfile --without-portaudio --without-portaudiocpp \
  --without-sndfile --without-flac >"$work/configure.log" 2>&1 ||
  {
    tail -30 "$work/configure.log" >&2
    exit 1
  }
make -j"$(nproc)" >"$work/make.log" 2>&1 || {
  tail -30 "$work/make.log" >&2
  exit 1
}
make install >/dev/null
mv "$work/install" "$prefix"
echo "$prefix"
