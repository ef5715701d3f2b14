# The web build, shared by web.sh and test.sh: installs emscripten and the browser test's tools
# from Debian's packages, builds libopenmpt for wasm once (scripts/libopenmpt.sh web), then the
# intro itself into build-web/.
# Needs scripts/common.sh sourced first.

BREVANTIC_WEB_PACKAGES=(emscripten binaryen node-acorn dpkg-dev)
# The browser tests in each engine: Chromium and its driver, Firefox ESR (spoken to over its own
# WebDriver BiDi with python3-websocket), WebKitGTK's driver and browser; Selenium for Debian's own
# python3; a PulseAudio server for their sound, and pactl to ask it what plays.
BREVANTIC_BROWSER_TEST_PACKAGES=(chromium chromium-driver firefox-esr webkit2gtk-driver
  python3-selenium python3-websocket pulseaudio pulseaudio-utils)

# emscripten's tools run on the machine's node; Debian keeps acorn in its own module folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Debian's emscripten runs on Debian's python3. Its wrapper takes the first python3 on the PATH,
# which on a machine with pyenv or a virtualenv may be another one, or a shim that fails.
export EMSDK_PYTHON=/usr/bin/python3

# brevantic_web_build DIR: the page, the wasm and its script, and the music in DIR/page.
brevantic_web_build() {
  local dir=$1 openmpt
  openmpt=$("$BREVANTIC_ROOT/scripts/libopenmpt.sh" web)
  emcmake cmake -S "$BREVANTIC_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBREVANTIC_WEB_OPENMPT="$openmpt" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
