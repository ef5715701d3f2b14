#!/usr/bin/env bash
# The scripts' apt step on fresh Debian 12 roots, one for each layout of apt's sources: a one-line
# /etc/apt/sources.list (as debootstrap and the installer write it) and deb822 stanzas in
# /etc/apt/sources.list.d/debian.sources (as Debian's container images do), each with and without
# deb-src entries. In each, brevantic_enable_sources and the update that follows must let
# `apt-get source` fetch libopenmpt's source package, as scripts/libopenmpt.sh does. Run as root
# on a Debian machine with debootstrap:
#
#   tools/fresh_root_apt_sources.sh                   # the apt step alone, in each layout
#   tools/fresh_root_apt_sources.sh --test-install    # ./test.sh --install, one-line layout
#
# With --test-install the root with a one-line sources.list runs the whole of ./test.sh's
# installs instead (every package of a whole run, a few GB of downloads).
#
# BREVANTIC_PRISTINE_ROOT: a root made by `debootstrap --variant=minbase bookworm` before, copied
# for each layout instead of a new debootstrap. The roots are removed after.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
roots=${BREVANTIC_ROOTS:-/work/roots}
mkdir -p "$roots"
layouts=(one-line one-line-with-deb-src deb822 deb822-with-deb-src)
step='
    set -e
    source /project/scripts/common.sh
    apt-get update -qq
    brevantic_enable_sources
    brevantic_apt_update_if_stale
    cd "$(mktemp -d)"
    apt-get source -qq --download-only libopenmpt >/dev/null
    ls libopenmpt_*.dsc
    ls /etc/apt/sources.list.d/'
if [ "${1:-}" = --test-install ]; then
  layouts=(one-line)
  step='cd /project && ./test.sh --install && ls /etc/apt/sources.list.d/ &&
    du -sh --exclude=/project --exclude=/proc /'
fi

root=
cleanup() {
  [ -z "$root" ] || { umount -l "$root/project" "$root/proc" 2>/dev/null || true; rm -rf "$root"; }
}
trap cleanup EXIT

failed=0
for layout in "${layouts[@]}"; do
  root=$roots/apt-sources-$layout-$$
  if [ -n "${BREVANTIC_PRISTINE_ROOT:-}" ]; then
    cp -a "$BREVANTIC_PRISTINE_ROOT" "$root"
  else
    debootstrap --variant=minbase bookworm "$root" >/dev/null
  fi
  # The mirror debootstrap chose (its own default), as the one-line sources.list it wrote names it.
  mirror=$(awk '$1 == "deb" { print $2; exit }' "$root/etc/apt/sources.list")
  if [ -z "$mirror" ]; then
    echo "$layout: FAILED: no deb entry in the new root's sources.list" >&2
    exit 1
  fi
  one_line="deb $mirror bookworm main"
  deb822="Types: deb
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
  rm -rf "$root"/var/lib/apt/lists/* "$root"/etc/apt/sources.list "$root"/etc/apt/sources.list.d/*
  case $layout in
  one-line) echo "$one_line" >"$root/etc/apt/sources.list" ;;
  one-line-with-deb-src) printf '%s\n%s\n' "$one_line" "${one_line/deb/deb-src}" >"$root/etc/apt/sources.list" ;;
  deb822) echo "$deb822" >"$root/etc/apt/sources.list.d/debian.sources" ;;
  deb822-with-deb-src)
    echo "${deb822/Types: deb/Types: deb deb-src}" >"$root/etc/apt/sources.list.d/debian.sources"
    ;;
  esac
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mkdir -p "$root/project"
  mount --bind "$here" "$root/project"
  mount -t proc proc "$root/proc"
  status=0
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "$step" >"$root.log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "$layout: passed ($(grep -v '^W: Download is performed unsandboxed' "$root.log" | tr '\n' ' '))"
  else
    echo "$layout: FAILED (status $status):"
    sed 's/^/    /' "$root.log"
    failed=1
  fi
  rm -f "$root.log"
  cleanup
  root=
done
exit "$failed"
