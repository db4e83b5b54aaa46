#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop gets from it: the
# executable, a valid desktop entry, the icons and valid AppStream metainfo. The install must
# also work after building the program alone (tools/run).
#   check_install.sh <build folder>
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
id=org.tagwright.Tagwright
sizes="16 22 24 32 48 64 128 256"
fail() { echo "check_install: $*" >&2; exit 1; }
# What building only the program target runs, read from the build without building anything:
# it must make every file the install takes from the build folder.
if [ -f "$build/build.ninja" ]; then
  ninja="$(sed -n 's/^CMAKE_MAKE_PROGRAM:[A-Z]*=//p' "$build/CMakeCache.txt")"
  commands="$("${ninja:-ninja}" -C "$build" -t commands tagwright)"
  for size in $sizes; do
    grep -qF "icons/${size}x${size}/$id.png" <<<"$commands" ||
      fail "building the program alone leaves out the ${size}x${size} icon"
  done
else
  echo "check_install: not a Ninja build, the program target alone is not checked" >&2
fi
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/tagwright" ] || fail "no executable"
desktop="$prefix/share/applications/$id.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
# Hints too: the validator passes an entry that may, for instance, show twice in the menus.
complaints="$(desktop-file-validate "$desktop" 2>&1)" || fail "invalid desktop entry: $complaints"
[ -z "$complaints" ] || fail "desktop entry: $complaints"
# One main category, so that the menus list the program once.
grep -q '^Categories=Development;WebDevelopment;$' "$desktop" || fail "categories"
if grep -q '^Exec=.*%[fFuU]' "$desktop"; then fail "Exec takes file arguments"; fi
[ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no SVG icon"
for size in $sizes; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  head -c 8 "$png" | od -An -tx1 | grep -q '89 50 4e 47' || fail "${size}x${size} is not a PNG"
done
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "invalid metainfo"
echo "check_install: all in place in $prefix"
