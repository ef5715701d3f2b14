#!/usr/bin/env bash
# Installs what is missing, builds the web version into build-web/, and serves its page on
# http://127.0.0.1:PORT/ for a browser on this machine (PORT 8000 unless given).
source "$(dirname "$0")/scripts/common.sh"
source "$BREVANTIC_ROOT/scripts/web_build.sh"
port=${1:-8000}
brevantic_install_missing "${BREVANTIC_WEB_PACKAGES[@]}"
brevantic_web_build "$BREVANTIC_ROOT/build-web"
echo "Brevantic Intro on http://127.0.0.1:$port/ (Ctrl+C stops serving)"
exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory "$BREVANTIC_ROOT/build-web/page"
