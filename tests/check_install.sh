#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop gets from it: the
# executable, a valid desktop entry, the icons and valid AppStream metainfo.
#   check_install.sh <build folder>
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
id=org.tagwright.Tagwright
fail() { echo "check_install: $*" >&2; exit 1; }
[ -x "$prefix/bin/tagwright" ] || fail "no executable"
desktop="$prefix/share/applications/$id.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
desktop-file-validate "$desktop" || fail "invalid desktop entry"
grep -q '^Categories=Development;WebDevelopment;Utility;$' "$desktop" || fail "categories"
if grep -q '^Exec=.*%[fFuU]' "$desktop"; then fail "Exec takes file arguments"; fi
[ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no SVG icon"
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  head -c 8 "$png" | od -An -tx1 | grep -q '89 50 4e 47' || fail "${size}x${size} is not a PNG"
done
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "invalid metainfo"
echo "check_install: all in place in $prefix"
