#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh            the normal build, in build/, and the Windows build under Wine
#   ./test.sh --sanitize the same tests built with AddressSanitizer and UBSan, in build-asan/
#   The normal run also builds the web version (build-web/) and tests it in headless Chromium,
#   and the libFuzzer harnesses (build-fuzz/), which it runs for 12 s each.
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
else
  # The native Windows build, checked under Wine by tests/windows/.
  "$BREVANTIC_ROOT/scripts/windows_build.sh" --package
  brevantic_web_build "$BREVANTIC_ROOT/build-web"
  brevantic_fuzz_build "$BREVANTIC_ROOT/build-fuzz"
  dir="$BREVANTIC_ROOT/build"
  brevantic_build "$dir" -DBREVANTIC_WEB_PAGE="$BREVANTIC_ROOT/build-web/page" \
    -DBREVANTIC_WINDOWS_BUILD="$BREVANTIC_ROOT/build-windows" \
    -DBREVANTIC_FUZZ_BUILD="$BREVANTIC_ROOT/build-fuzz"
fi
cd "$dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
