#!/usr/bin/env bash
# Builds the arm64 build's Debian package and checks that it is one for arm64: its name and
# architecture, every program in it an arm64 one, and every library those programs load, as the
# arm64 loader finds it (run under qemu-user), from an arm64 package that Depends names.
#   package_check.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/package.sh"

deb=$(make_package "$build" "$work/package")
[[ "$(basename "$deb")" == *_arm64.deb ]] || fail "the package is named $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] ||
  fail "the package's architecture is $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
depended_on=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//')
dpkg-deb -x "$deb" "$work/root"

programs=0
while IFS= read -r -d '' file; do
  readelf -h "$file" >/dev/null 2>&1 || continue
  programs=$((programs + 1))
  name=${file#"$work/root"}
  machine=$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')
  [ "$machine" = AArch64 ] || fail "$name is for $machine"
  interpreter=$(readelf -l "$file" | sed -n 's/.*program interpreter: \(.*\)]$/\1/p')
  [ "$interpreter" = /lib/ld-linux-aarch64.so.1 ] || fail "$name asks for the loader '$interpreter'"
  listing=$("$interpreter" --list "$file") || fail "the arm64 loader cannot load $name: $listing"
  for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    library=$(awk -v name="$needed" '$1 == name && $3 ~ /^\// { print $3 }' <<<"$listing")
    [ -n "$library" ] || fail "$name needs $needed, which the arm64 loader does not find"
    owner=""
    for candidate in "$library" "$(readlink -f "$library")" "/usr$library"; do
      owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1,2) && [ -n "$owner" ] && break
    done
    [[ "$owner" == *:arm64 ]] || fail "$library comes from '$owner', not an arm64 package"
    grep -qxF "${owner%:arm64}" <<<"$depended_on" ||
      fail "$name needs $library from $owner, which Depends ($depends) leaves out"
  done
done < <(find "$work/root" -type f -print0)
[ "$programs" -gt 0 ] || fail "the package holds no program"
echo "$(basename "$deb"): $programs arm64 programs, Depends: $depends"
