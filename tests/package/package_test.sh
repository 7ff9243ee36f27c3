#!/bin/sh
# Checks the built Debian package as Debian's own tools see it: lintian finds
# no error, the desktop entry and the AppStream file validate, and the pieces
# agree with each other (version, desktop id, icon, manual page).
#
#   package_test.sh PACKAGE.deb
set -eu
package=$1
[ -f "$package" ] || { echo "skipped: no package at $package (scripts/package.sh builds it)"; exit 77; }
contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$package" "$contents"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

lintian --fail-on error "$package" || fail "lintian reports errors"

version=$(dpkg-deb -f "$package" Version)
desktop=$(find "$contents/usr/share/applications" -name '*.desktop')
desktop_id=$(basename "$desktop" .desktop)
metainfo="$contents/usr/share/metainfo/$desktop_id.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
[ -f "$metainfo" ] || fail "no AppStream file named after the desktop entry ($desktop_id)"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<id>$desktop_id</id>" "$metainfo" || fail "the AppStream id is not $desktop_id"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream file has no release $version"
grep -q "version $version" "$desktop" || fail "the desktop entry does not name version $version"

icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 24 32 48 64 128 256; do
  [ -f "$contents/usr/share/icons/hicolor/${size}x$size/apps/$icon.png" ] || fail "no $size px icon named $icon"
done

exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$contents/usr/bin/$exec_line" ] || fail "the desktop entry starts '$exec_line', which is not in /usr/bin"
"$contents/usr/bin/packfetch" --version | grep -qx "packfetch $version" || fail "packfetch --version is not $version"
zcat "$contents/usr/share/man/man1/packfetch.1.gz" | grep -q "packfetch $version" || fail "the manual page is not of $version"
changelog_version=$(zcat "$contents/usr/share/doc/packfetch/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version" ] || fail "the changelog's latest entry is $changelog_version, not $version"
[ -f "$contents/usr/share/doc/packfetch/copyright" ] || fail "no copyright file"

[ $failed -eq 0 ] && echo "the package $package is sound"
exit $failed
