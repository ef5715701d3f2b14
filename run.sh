#!/usr/bin/env bash
# Installs what the intro needs and is missing, builds the intro alone, and runs it from this
# folder (where kavrin.dat is). ./test.sh adds what the tests need and builds everything.
source "$(dirname "$0")/scripts/common.sh"
brevantic_install_missing
brevantic_configure "$BREVANTIC_ROOT/build"
cmake --build "$BREVANTIC_ROOT/build" --parallel "$(nproc)" --target brevantic-intro
cd "$BREVANTIC_ROOT"
exec "$BREVANTIC_ROOT/build/brevantic-intro" "$@"
