# Shared by the package tests (sourced): how they fail, and how they make the package.
# shellcheck shell=bash

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# make_package BUILD_DIR OUT_DIR: cpack's Debian package of BUILD_DIR in OUT_DIR; prints its path.
make_package() {
  cpack --config "$1/CPackConfig.cmake" -B "$2" >"$2.log" 2>&1 ||
    { cat "$2.log" >&2; fail "cpack could not make the package"; }
  ls "$2"/*.deb
}
