#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh            the normal build, in build/, and the Windows build under Wine
#   ./test.sh --sanitize the same tests built with AddressSanitizer and UBSan, in build-asan/
#   The normal run also builds the web version (build-web/) and tests it in headless Chromium,
#   the libFuzzer harnesses (build-fuzz/), which it runs for 12 s each, and on an x86_64 machine
#   the arm64 build (build-arm64/), whose tests it runs under qemu-user: all but the real-time
#   ones (label real_time), which run natively only.
source "$(dirname "$0")/scripts/common.sh"
source "$BREVANTIC_ROOT/scripts/web_build.sh"
brevantic_install_missing "${BREVANTIC_TEST_PACKAGES[@]}" "${BREVANTIC_WEB_PACKAGES[@]}" \
  "${BREVANTIC_BROWSER_TEST_PACKAGES[@]}"
if [ "${1:-}" = "--sanitize" ]; then
  dir="$BREVANTIC_ROOT/build-asan"
  brevantic_build "$dir" -DCMAKE_BUILD_TYPE=Debug -DBREVANTIC_SANITIZE=ON
  # intercept_tls_get_addr=0: the leak checker of GCC 12's runtime can mistake a thread's dynamic
  # TLS block for an old glibc's and crash at exit ("Tracer caught signal 11") in processes that
  # load libraries with TLS, as SDL's X11 and GL drivers do.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
  export LSAN_OPTIONS=suppressions=$BREVANTIC_ROOT/tests/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # GCC 12's AddressSanitizer does not hold its allocator across fork(): SDL forks to show its X11
  # message box, and Mesa's shader cache thread, storing a shader at that moment, leaves the
  # box's process waiting on the allocator for ever. Without the disk cache that thread is idle.
  export MESA_SHADER_CACHE_DISABLE=true
else
  # The native Windows build, checked under Wine by tests/windows/.
  "$BREVANTIC_ROOT/scripts/windows_build.sh" --package
  brevantic_web_build "$BREVANTIC_ROOT/build-web"
  brevantic_fuzz_build "$BREVANTIC_ROOT/build-fuzz"
  dir="$BREVANTIC_ROOT/build"
  brevantic_build "$dir" -DBREVANTIC_WEB_PAGE="$BREVANTIC_ROOT/build-web/page" \
    -DBREVANTIC_WINDOWS_BUILD="$BREVANTIC_ROOT/build-windows" \
    -DBREVANTIC_FUZZ_BUILD="$BREVANTIC_ROOT/build-fuzz"
  if [ "$(uname -m)" = x86_64 ]; then
    arm64_dir="$BREVANTIC_ROOT/build-arm64"
    # Only what its tests run: the test program, the capture program and the installed files.
    "$BREVANTIC_ROOT/scripts/arm64_build.sh" -DBREVANTIC_NATIVE_BUILD="$dir" brevantic_tests \
      brevantic-intro brevantic-capture install_files
  fi
fi
status=0
(cd "$dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600) || status=$?
if [ -n "${arm64_dir:-}" ]; then
  echo
  echo "The arm64 build under qemu-user ($arm64_dir):"
  arm64_status=0
  (cd "$arm64_dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600 \
    --label-exclude real_time) || arm64_status=$?
  echo
  echo "Native suite: $([ "$status" -eq 0 ] && echo passed || echo FAILED)." \
    "arm64 suite under qemu-user: $([ "$arm64_status" -eq 0 ] && echo passed || echo FAILED)."
  [ "$arm64_status" -eq 0 ] || status=1
fi
exit "$status"
