#!/usr/bin/env bash
# Builds the Debian packages (vantrel, vantrel-qt5, vantrel-qt6), checks them
# with lintian, and then, on this Debian 12 machine and inside a Debian 13
# root (tests/package/debian13-root.sh, kept between runs outside the
# checkout), installs them with apt-get as a user would, reads pictures
# through the desktop's own machinery, purges them and checks that nothing is
# left (tests/package/install-test.sh): GNOME's thumbnail factory on Debian 12,
# GdkPixbuf and the Qt 5 and Qt 6 plugins on both, glycin's sandbox on
# Debian 13. Needs root (or sudo) and the packages of scripts/setup-debian.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
version=24.5.11
build="$root/build/package-test"
corpus="$root/../shared/corpus"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

step() { printf '\n==== %s\n' "$*"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

step "Man page (groff warnings)"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z cli/vantrel.1 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "groff: $warnings"

scripts/package.sh --linux

step "lintian"
for package in vantrel vantrel-qt5 vantrel-qt6; do
    deb="dist/${package}_${version}_amd64.deb"
    tags=$(lintian --info --pedantic "$deb" 2>&1 | grep -v 'running with root privileges' || true)
    echo "  $package: ${tags:-no errors, warnings or notes (lintian --info --pedantic)}"
    lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian reports errors or warnings for $package"
done

step "Test pictures and the Qt probe programs"
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantrel_fuzz_seeds vantrel_qt5_probe vantrel_qt6_probe >/dev/null
"$build/fuzz/vantrel_fuzz_seeds" "$build/pictures" >/dev/null
rm -f "$build"/pictures/layout-*

step "Debian 12 (this machine): GNOME's thumbnail factory, GdkPixbuf, Qt 5 and Qt 6"
tests/package/install-test.sh "$build" "$corpus" --factory

step "Debian 13 root: glycin's sandbox, GdkPixbuf, Qt 5 and Qt 6"
$sudo tests/package/debian13-root.sh run "$root" "$corpus" -- \
    /src/tests/package/install-test.sh /src/build/package-test /corpus --glycin

step "Debian package tests passed"
