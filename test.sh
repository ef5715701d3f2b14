#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh            everything: the native build (build/) and its suite, with the Windows
#                        build under Wine, the web version in three browser engines (build-web/) and
#                        the libFuzzer harnesses for 12 s each (build-fuzz/); on an x86_64 machine
#                        the arm64 build (build-arm64/), part of whose suite runs under qemu-user;
#                        then the native suite again built with AddressSanitizer and UBSan
#                        (build-asan/)
#   ./test.sh --quick    the native build and its suite only: the everyday loop
#   ./test.sh --sanitize the sanitizer build and its suite only
#   ./test.sh --install  only the installs of a whole run: what every build and test needs
# Before it changes anything it says in one line what it changes on the machine; docs/testing.md
# says how to undo each.
# At its end it prints how long each phase took.
source "$(dirname "$0")/scripts/common.sh"
source "$BREVANTIC_ROOT/scripts/web_build.sh"

mode=${1:-full}
case $mode in full | --quick | --sanitize | --install) ;; *)
  echo "usage: $0 [--quick | --sanitize | --install]" >&2
  exit 2
  ;;
esac
trap brevantic_print_phases EXIT

packages=("${BREVANTIC_TEST_PACKAGES[@]}")
arm64=0
changes="installs Debian's packages with apt"
if [ "$mode" = full ] || [ "$mode" = --install ]; then
  packages+=("${BREVANTIC_WEB_PACKAGES[@]}" "${BREVANTIC_BROWSER_TEST_PACKAGES[@]}"
    "${BREVANTIC_WINDOWS_PACKAGES[@]}")
  changes+=", adds Debian's source entries ($BREVANTIC_APT_DIR/sources.list.d/brevantic-sources.*)"
  if [ "$(uname -m)" = x86_64 ]; then
    arm64=1
    packages+=("${BREVANTIC_ARM64_PACKAGES[@]}")
    changes+=", adds the arm64 architecture to dpkg (apt may then upgrade some amd64 libraries)"
    [ "$mode" = --install ] || changes+=", registers qemu-aarch64 with binfmt_misc"
  fi
  cache=${BREVANTIC_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/brevantic}
  [ "$mode" = --install ] || changes+=", builds libopenmpt into $cache"
fi
echo "This run changes the machine (what is done already is left as it is): it $changes." \
  "How to undo each: docs/testing.md, \"What it changes on the machine\"."
if [ "$mode" = full ] || [ "$mode" = --install ]; then
  # libopenmpt for Windows and the browser comes from Debian's source package: its entry is read
  # in the same update as the packages.
  brevantic_enable_sources
fi
brevantic_phase "installs" brevantic_install_missing "${packages[@]}"
[ "$mode" != --install ] || exit 0

suite() { # DIR [ctest options...]: runs a suite, records its status in suite_status
  local dir=$1
  shift
  suite_status=0
  (cd "$dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600 \
    --output-junit "$dir/suite.xml" "$@") || suite_status=$?
  /usr/bin/python3 "$BREVANTIC_ROOT/scripts/slow_tests.py" "$dir" "$dir/suite.xml" 600 || true
  local skipped
  skipped=$(skipped_in "$dir")
  [ -z "$skipped" ] || echo "Skipped in $dir: $skipped"
}
# The tests a suite skipped and why, in one line; empty when it skipped none.
skipped_in() {
  /usr/bin/python3 "$BREVANTIC_ROOT/scripts/skipped_tests.py" "$1/suite.xml" 2>/dev/null || true
}
# A suite's line in the summary: passed or FAILED, and what it skipped.
outcome() { # STATUS DIR
  local skipped
  skipped=$(skipped_in "$2")
  echo "$([ "$1" -eq 0 ] && echo passed || echo FAILED)${skipped:+ ($skipped)}"
}

asan_dir="$BREVANTIC_ROOT/build-asan"
# Under the sanitizers and under qemu-user a process start is costly: the tests that need no
# process of their own run in this many (the native suite gives each test its own).
test_shards=16
# Only what its suite runs: the test program, the programs it starts and the installed files.
sanitizer_build() {
  cmake -S "$BREVANTIC_ROOT" -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DBREVANTIC_TESTS=ON -DBREVANTIC_SANITIZE=ON -DBREVANTIC_TEST_SHARDS="$test_shards" >/dev/null
  cmake --build "$asan_dir" --parallel "$(nproc)" --target brevantic_tests brevantic-intro \
    brevantic-capture install_files
}
sanitizer_suite() {
  suite_status=0
  (
    # intercept_tls_get_addr=0: the leak checker of GCC 12's runtime can mistake a thread's
    # dynamic TLS block for an old glibc's and crash at exit ("Tracer caught signal 11") in
    # processes that load libraries with TLS, as SDL's X11 and GL drivers do.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
    export LSAN_OPTIONS=suppressions=$BREVANTIC_ROOT/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # GCC 12's AddressSanitizer does not hold its allocator across fork(): SDL forks to show its
    # X11 message box, and Mesa's shader cache thread, storing a shader at that moment, leaves the
    # box's process waiting on the allocator for ever. Without the disk cache that thread is idle.
    export MESA_SHADER_CACHE_DISABLE=true
    suite "$asan_dir"
    exit "$suite_status"
  ) || suite_status=$?
}

if [ "$mode" = --sanitize ]; then
  brevantic_phase "sanitizer build" sanitizer_build
  brevantic_phase "sanitizer suite" sanitizer_suite
  exit "$suite_status"
fi

dir="$BREVANTIC_ROOT/build"
if [ "$mode" = --quick ]; then
  # Without the other builds' tests, which a full run before may have named in build/.
  brevantic_phase "native build" brevantic_build "$dir" -DBREVANTIC_TESTS=ON -DBREVANTIC_WEB_PAGE= \
    -DBREVANTIC_WINDOWS_BUILD= -DBREVANTIC_FUZZ_BUILD=
  brevantic_phase "native suite" suite "$dir"
  exit "$suite_status"
fi

# libopenmpt for Windows and for the browser, built once per machine and cached: on a new machine
# each is minutes of one configure script and one make, so they run beside each other and beside
# the native build, and the two processors stay busy.
logs="$BREVANTIC_ROOT/build-logs"
mkdir -p "$logs"
for arch in i686 x86_64; do
  brevantic_background "libopenmpt for Windows $arch" "$logs/libopenmpt-$arch.log" \
    "$BREVANTIC_ROOT/scripts/libopenmpt.sh" "$arch"
done
brevantic_background "libopenmpt for the browser" "$logs/libopenmpt-web.log" \
  "$BREVANTIC_ROOT/scripts/libopenmpt.sh" web
brevantic_phase "native build" brevantic_build "$dir" -DBREVANTIC_TESTS=ON \
  -DBREVANTIC_WEB_PAGE="$BREVANTIC_ROOT/build-web/page" \
  -DBREVANTIC_WINDOWS_BUILD="$BREVANTIC_ROOT/build-windows" \
  -DBREVANTIC_FUZZ_BUILD="$BREVANTIC_ROOT/build-fuzz"
brevantic_phase "sanitizer build" sanitizer_build
brevantic_phase "fuzz build" brevantic_fuzz_build "$BREVANTIC_ROOT/build-fuzz"
if [ "$arm64" -eq 1 ]; then
  # Only what its tests run: the test program, the capture program and the installed files.
  brevantic_phase "arm64 build" "$BREVANTIC_ROOT/scripts/arm64_build.sh" \
    -DBREVANTIC_NATIVE_BUILD="$dir" -DBREVANTIC_TESTS=ON -DBREVANTIC_TEST_SHARDS="$test_shards" \
    brevantic_tests brevantic-intro brevantic-capture install_files
fi
brevantic_wait "libopenmpt for Windows i686"
brevantic_wait "libopenmpt for Windows x86_64"
# The native Windows build, checked under Wine by tests/windows/.
brevantic_phase "Windows build" "$BREVANTIC_ROOT/scripts/windows_build.sh" --package
brevantic_wait "libopenmpt for the browser"
brevantic_phase "web build" brevantic_web_build "$BREVANTIC_ROOT/build-web"

if [ "$arm64" -eq 1 ]; then
  # What the arm64 build adds: its arithmetic, whole runs, its capture against the native one
  # and its package. The real-time suites wait on the wall clock, which emulation cannot keep;
  # the fault sweep's thousands of forked runs test the same code as natively (label fault_sweep),
  # and the sharp-video checks ffmpeg's encoding of frames proven the same (label scaled_video).
  # None of it waits on the clock, so it runs beside the other suites at the lowest priority,
  # taking the processor time their waits on the wall clock leave.
  arm64_suite() {
    renice -n 19 -p "$BASHPID" >/dev/null
    suite "$BREVANTIC_ROOT/build-arm64" --label-exclude 'real_time|fault_sweep|scaled_video'
    return "$suite_status"
  }
  brevantic_background "arm64 suite under qemu-user" "$logs/arm64-suite.log" arm64_suite
fi
brevantic_phase "native suite" suite "$dir"
native_status=$suite_status
summary="Native suite: $(outcome "$native_status" "$dir")."
status=$native_status
echo
echo "The suite with AddressSanitizer and UBSan (build-asan/):"
brevantic_phase "sanitizer suite" sanitizer_suite
summary+=" Sanitizer suite: $(outcome "$suite_status" "$asan_dir")."
[ "$suite_status" -eq 0 ] || status=1
if [ "$arm64" -eq 1 ]; then
  echo
  echo "The arm64 build under qemu-user (build-arm64/, its log: $logs/arm64-suite.log):"
  arm64_status=0
  brevantic_wait "arm64 suite under qemu-user" >/dev/null 2>&1 || arm64_status=$?
  tail -n 25 "$logs/arm64-suite.log"
  summary+=" arm64 suite under qemu-user: $(outcome "$arm64_status" "$BREVANTIC_ROOT/build-arm64")."
  [ "$arm64_status" -eq 0 ] || status=1
fi
echo
echo "$summary"
exit "$status"
