#!/usr/bin/env bash
# brevantic_enable_sources (scripts/common.sh) on folders shaped as /etc/apt: each layout of apt's
# sources, with and without deb-src entries, gets the deb-src twins of Debian's deb entries once,
# in its own layout, and leaves every other file as it was.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The mirror is a placeholder address: the function copies whatever URI an entry names.
one_line='# deb http://mirror.example/debian bookworm contrib
deb http://mirror.example/debian bookworm main
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian-security bookworm-security main
deb cdrom:[Debian GNU/Linux 12]/ bookworm main'
one_line_twins='deb-src http://mirror.example/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian-security bookworm-security main'
deb822='# Debian 12
Types: deb
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'
deb822_twins='# Debian 12
Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'
with_sources="$one_line
deb-src http://mirror.example/debian bookworm main"
deb822_with_sources=${deb822//Types: deb/Types: deb deb-src}
other='deb http://packages.example.org/tool bookworm main'

# name | sources.list | sources.list.d/debian.sources | expected brevantic-sources.list |
# expected brevantic-sources.sources | expected status
cases=(
  "one-line entries, no deb-src|$one_line||$one_line_twins||0"
  "one-line entries with deb-src|$with_sources||||0"
  "deb822 stanzas, no deb-src||$deb822||$deb822_twins|0"
  "deb822 stanzas with deb-src||$deb822_with_sources|||0"
  "both layouts, no deb-src|$one_line|$deb822|$one_line_twins|$deb822_twins|0"
  "no Debian entry at all|# deb http://mirror.example/debian bookworm main||||1"
)

check() { # NAME WHAT EXPECTED ACTUAL
  if [ "$3" != "$4" ]; then
    printf 'FAILED: %s: %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3" "$4"
    failures=$((failures + 1))
  fi
}

read_or_none() { [ -f "$1" ] && cat "$1" || true; }

for entry in "${cases[@]}"; do
  IFS='|' read -r -d '' name list sources want_list want_sources want_status < <(printf '%s\0' "$entry")
  apt=$work/${name// /_}
  mkdir -p "$apt/sources.list.d"
  [ -z "$list" ] || printf '%s\n' "$list" >"$apt/sources.list"
  [ -z "$sources" ] || printf '%s\n' "$sources" >"$apt/sources.list.d/debian.sources"
  printf '%s\n' "$other" >"$apt/sources.list.d/tool.list"
  before=$(cd "$apt" && find . -type f | sort | xargs md5sum)
  for run in first second; do
    status=0
    BREVANTIC_APT_DIR=$apt bash -c 'source "$1/scripts/common.sh"; brevantic_enable_sources' _ \
      "$root" >"$apt.out" 2>&1 || status=$?
    check "$name ($run run)" "exit status" "$want_status" "$status"
    check "$name ($run run)" "brevantic-sources.list" "$want_list" \
      "$(read_or_none "$apt/sources.list.d/brevantic-sources.list")"
    check "$name ($run run)" "brevantic-sources.sources" "$want_sources" \
      "$(read_or_none "$apt/sources.list.d/brevantic-sources.sources")"
    check "$name ($run run)" "the other files" "$before" \
      "$(cd "$apt" && find . -type f ! -name 'brevantic-sources.*' | sort | xargs md5sum)"
  done
  # The second run finds the entries of the first and adds nothing.
  [ "$want_status" -ne 0 ] || check "$name" "second run's output" "" "$(cat "$apt.out")"
done

echo "${#cases[@]} layouts, $failures failed checks"
[ "$failures" -eq 0 ]
