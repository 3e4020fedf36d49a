#!/usr/bin/env bash
# Builds the Debian package and checks it: its exact file list (package-contents.txt), lintian,
# the AppStream data and the desktop entry; then, as root, installs it for real, runs the installed
# worker and daemon (InstalledSuiteTest of the test build in $1) and removes it again.
#   bash tests/packaging/check-package.sh [test build folder, default build-tests]
set -euo pipefail
cd "$(dirname "$0")/../.."
test_build="${1:-build-tests}"
expected="$PWD/tests/packaging/package-contents.txt"

bash tools/package.sh
debs=(build-package/veltrane_*_amd64.deb)
deb="$PWD/${debs[0]}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== Files of $deb"
# Regular files and links, without the leading "." (the list is sorted bytewise); folders come with them.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print "/" $6 }' | LC_ALL=C sort >"$work/contents"
diff -u "$expected" "$work/contents"
# The installed bundle is the built one, file for file: a resource copied into the build without an
# install rule would be missing from the package.
(cd build-package && find Veltrane.app \( -type f -o -type l \) | sed 's|^|/usr/lib/veltrane/|' | LC_ALL=C sort) >"$work/built"
grep '^/usr/lib/veltrane/' "$work/contents" | diff -u "$work/built" -

echo "== lintian"
lintian --fail-on error --info "$deb"

echo "== AppStream data and desktop entry"
dpkg-deb -x "$deb" "$work/root"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.orvando.Veltrane.metainfo.xml"
desktop-file-validate "$work/root/usr/share/applications/com.orvando.Veltrane.desktop"

if [ "$(id -u)" -ne 0 ]; then
    echo "== Not root: the package is not installed, and the installed suite is not tested"
    exit 0
fi
if dpkg-query -W -f='${Status}' veltrane 2>/dev/null | grep -q "install ok installed"; then
    echo "== veltrane is installed on this machine already: the install and removal are not tested"
    exit 0
fi

echo "== Install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb"
status=0
while read -r file; do
    [ -e "$file" ] || { echo "missing after install: $file" >&2; status=1; }
done <"$expected"
[ "$(readlink -f "$(command -v veltrane)")" = /usr/bin/veltrane ] || { echo "no veltrane command" >&2; status=1; }
if command -v man >/dev/null; then
    while read -r page; do
        man -w 1 "$page" >/dev/null || { echo "no manual: man 1 $page" >&2; status=1; }
    done < <(sed -n 's|^/usr/share/man/man1/\(.*\)\.1\.gz$|\1|p' "$expected")
fi
VELTRANE_INSTALLED_BUNDLE=/usr/lib/veltrane/Veltrane.app \
    ctest --test-dir "$test_build" -R '^InstalledSuiteTest$' --output-on-failure || status=1

echo "== Remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q veltrane
while read -r file; do
    if [ -e "$file" ] || [ -L "$file" ]; then
        echo "left after removal: $file" >&2
        status=1
    fi
done <"$expected"
[ ! -e /usr/lib/veltrane ] || { echo "left after removal: /usr/lib/veltrane" >&2; status=1; }
exit $status
