#!/usr/bin/env bash
# Installs into a scratch prefix and checks the programs, the desktop entry, the MIME types
# and the icons, the entry with desktop-file-validate.
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL install"; exit 1; }
failures=0
for f in bin/torven bin/torven-forth share/applications/torven.desktop share/mime/packages/torven.xml \
         share/icons/hicolor/scalable/apps/torven.svg share/icons/hicolor/32x32/apps/torven.png \
         share/icons/hicolor/64x64/apps/torven.png; do
  [ -e "$prefix/$f" ] || { echo "FAIL missing $f"; failures=$((failures + 1)); }
done
desktop-file-validate "$prefix/share/applications/torven.desktop" || failures=$((failures + 1))
grep -q 'Exec=torven %F' "$prefix/share/applications/torven.desktop" || failures=$((failures + 1))
grep -q 'value="TORVEN_WORKSPACE"' "$prefix/share/mime/packages/torven.xml" || failures=$((failures + 1))
[ $failures -eq 0 ] && echo "install: all checks passed"
exit $failures
