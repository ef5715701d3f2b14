# The web build, shared by web.sh and test.sh: installs emscripten and the browser test's tools
# from Debian's packages, builds libopenmpt for wasm once (kept outside the clone, keyed on the
# library's source version and the compiler), then the intro itself into build-web/.
# Needs scripts/common.sh sourced first.

BREVANTIC_WEB_PACKAGES=(emscripten binaryen node-acorn dpkg-dev)
# The browser test: Debian's Chromium, its driver, and Selenium for Debian's own python3.
BREVANTIC_BROWSER_TEST_PACKAGES=(chromium chromium-driver python3-selenium)

# emscripten's tools run on the machine's node; Debian keeps acorn in its own module folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The libopenmpt source package of the same version as the native build's library. The
# architecture is named: with a second architecture's libopenmpt-dev installed (the arm64 build),
# the bare name matches both and prints both versions run together.
brevantic_openmpt_version() {
  dpkg-query -W -f='${source:Version}' "libopenmpt-dev:$(dpkg --print-architecture)"
}

# Prints the folder holding lib/libopenmpt.a and include/ for emscripten, building it if needed.
brevantic_web_openmpt() {
  local version compiler key cache
  version=$(brevantic_openmpt_version)
  compiler=$(em++ --version 2>/dev/null | head -1 | sed 's/[^0-9.]*\([0-9][0-9.]*\).*/\1/')
  key="libopenmpt-${version}-em++-${compiler}"
  cache="${BREVANTIC_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brevantic}/$key"
  if [ -f "$cache/lib/libopenmpt.a" ]; then
    echo "$cache"
    return 0
  fi
  brevantic_enable_sources >&2
  brevantic_apt_update_if_stale >&2
  local work
  work=$(mktemp -d)
  echo "Building $key for the browser (a few minutes, once)" >&2
  (
    cd "$work"
    apt-get source -qq "libopenmpt=$version" >/dev/null 2>&1 ||
      apt-get source "libopenmpt=$version"
    cd libopenmpt-*/
    export NODE_OPTIONS=--no-experimental-fetch
    emconfigure ./configure --disable-shared --enable-static --without-zlib --without-mpg123 \
      --without-ogg --without-vorbis --without-vorbisfile --without-pulseaudio \
      --without-portaudio --without-portaudiocpp --without-sdl2 --without-sndfile \
      --without-flac --disable-openmpt123 --disable-examples --disable-tests \
      --disable-doxygen-doc CXXFLAGS=-O2 >configure.log 2>&1 || {
      tail -20 configure.log
      exit 1
    }
    emmake make -j"$(nproc)" libopenmpt.la >make.log 2>&1 || {
      tail -40 make.log
      exit 1
    }
    mkdir -p "$cache.partial/lib" "$cache.partial/include/libopenmpt"
    cp .libs/libopenmpt.a "$cache.partial/lib/"
    cp libopenmpt/libopenmpt.h libopenmpt/libopenmpt_config.h libopenmpt/libopenmpt_version.h \
      libopenmpt/libopenmpt_stream_callbacks_*.h "$cache.partial/include/libopenmpt/"
  ) >&2 || {
    rm -rf "$work" "$cache.partial"
    return 1
  }
  rm -rf "$work" "$cache"
  mv "$cache.partial" "$cache"
  echo "$cache"
}

# brevantic_web_build DIR: the page, the wasm and its script, and the music in DIR/page.
brevantic_web_build() {
  local dir=$1 openmpt
  openmpt=$(brevantic_web_openmpt)
  emcmake cmake -S "$BREVANTIC_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBREVANTIC_WEB_OPENMPT="$openmpt" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
