#!/usr/bin/env bash
# Installs the Debian packages in dist/ with apt-get as a user would, checks
# what they put where and how the desktop's own machinery reads the pictures
# (desktop_test.py), then purges them and checks that nothing is left. Runs on
# Debian 12 and, through debian13-root.sh, inside a Debian 13 root.
#
#   install-test.sh BUILD CORPUS [desktop_test.py options]
#
# BUILD holds the generated pictures (pictures/) and the Qt probe programs
# (tests/qt/); CORPUS the real pictures, read where they are.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$1 corpus=$2
shift 2
version=24.5.11
lib=/usr/lib/x86_64-linux-gnu
loaders_cache=$lib/gdk-pixbuf-2.0/2.10.0/loaders.cache
packages=(vantrel vantrel-qt5 vantrel-qt6)
files=(
    /usr/bin/vantrel
    /usr/share/man/man1/vantrel.1.gz
    /usr/share/thumbnailers/vantrel.thumbnailer
    /usr/share/mime/packages/vantrel.xml
    $lib/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-vantrel.so
    /usr/libexec/vantrel/vantrel-glycin-loader
    "/usr/share/glycin-loaders/1+/conf.d/vantrel.conf"
    $lib/qt5/plugins/imageformats/vantrel-iff.so
    $lib/qt6/plugins/imageformats/vantrel-iff.so
    /usr/share/doc/vantrel/copyright
    /usr/share/doc/vantrel-qt5/copyright
    /usr/share/doc/vantrel-qt6/copyright
)
probes=("$build/tests/qt/vantrel_qt5_probe" "$build/tests/qt/vantrel_qt6_probe")
work=$(mktemp -d)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
release="Debian $(cat /etc/debian_version)"

fail() { echo "FAIL ($release): $*" >&2; exit 1; }
apt_get() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -q -y "$@"; }
purge() { apt_get purge "${packages[@]}" >/dev/null 2>&1 || true; }
trap 'purge; rm -rf "$work"' EXIT

echo "---- $release: apt-get install ${packages[*]}"
debs=()
for p in "${packages[@]}"; do debs+=("./dist/${p}_${version}_amd64.deb"); done
# A kept package list may name versions the archive has since replaced.
apt_get install --no-install-recommends "${debs[@]}" >"$work/apt.log" 2>&1 ||
    { apt_get update >/dev/null && apt_get install --no-install-recommends "${debs[@]}" >"$work/apt.log" 2>&1; } ||
    { cat "$work/apt.log"; fail "apt-get install"; }
tail -n 3 "$work/apt.log"
for f in "${files[@]}"; do [ -f "$f" ] || fail "not installed: $f"; done
grep -q libpixbufloader-vantrel.so "$loaders_cache" || fail "the loader is not in $loaders_cache"
grep -qx image/x-acbm /usr/share/mime/types || fail "image/x-acbm is not in the MIME database"
! command -v man >/dev/null || man -w vantrel >/dev/null || fail "man vantrel finds no page"

echo "---- $release: MIME types, GdkPixbuf, Qt 5 and Qt 6 $*"
/usr/bin/python3 tests/package/desktop_test.py installed "$work/installed" "$build/pictures" "$corpus" \
    --qt "${probes[@]}" "$@"

echo "---- $release: apt-get purge ${packages[*]}"
trap 'rm -rf "$work"' EXIT
apt_get purge "${packages[@]}" | tail -n 3
for p in "${packages[@]}"; do ! dpkg-query -W "$p" >/dev/null 2>&1 || fail "dpkg still knows $p"; done
for f in "${files[@]}" /usr/share/doc/vantrel /usr/share/doc/vantrel-qt5 /usr/share/doc/vantrel-qt6 /usr/libexec/vantrel; do
    [ ! -e "$f" ] || fail "left behind: $f"
done
! command -v man >/dev/null || ! man -w vantrel >/dev/null 2>&1 || fail "man still finds vantrel"
! grep -q vantrel "$loaders_cache" || fail "the loader is still in $loaders_cache"
! grep -qx image/x-acbm /usr/share/mime/types || fail "image/x-acbm is still in the MIME database"
/usr/bin/python3 tests/package/desktop_test.py removed "$work/removed" "$build/pictures" "$corpus" --qt "${probes[@]}"
echo "---- $release: packages installed, worked and left nothing behind"
