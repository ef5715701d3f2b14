#!/usr/bin/env bash
# Installs what is missing, builds, and runs the intro from this folder (where kavrin.dat is).
source "$(dirname "$0")/scripts/common.sh"
brevantic_install_missing
brevantic_build "$BREVANTIC_ROOT/build"
cd "$BREVANTIC_ROOT"
exec "$BREVANTIC_ROOT/build/brevantic-intro" "$@"
