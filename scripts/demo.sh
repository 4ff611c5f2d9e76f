#!/usr/bin/env bash
# The main job: renders sample Amiga IFF pictures through Vantrel.dll exactly
# as Explorer asks for thumbnails (COM finds the handler through the registry,
# gives it the file, takes its bitmap), under Wine, and saves each as PNG.
#
# On a fresh Debian 12 machine it installs the packages, cross-builds the
# Windows configuration in build/windows, makes the sample pictures with
# netpbm, registers the DLL with vantrel-setup.exe in a private Wine prefix
# (build/demo/wineprefix) and renders every sample with vantrel-thumb.exe;
# then converts one sample the way any WIC program reads it, through WIC's
# factory and Vantrel's decoder, with vantrel-wic.exe. Last it writes the
# packages into dist/ with scripts/package.sh.
# VANTREL_WINDOWS_BUILD and VANTREL_DEMO_DIR, relative to the repository,
# choose other folders.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${VANTREL_WINDOWS_BUILD:-build/windows}
demo=${VANTREL_DEMO_DIR:-build/demo}

step() { printf '\n==== %s\n' "$*"; }

step "Installing packages"
scripts/setup-debian.sh

step "Building Vantrel.dll, VantrelCodec.dll, vantrel-setup.exe, vantrel-thumb.exe and vantrel-wic.exe in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantrel_dll vantrel_codec_dll vantrel-setup vantrel-thumb \
    vantrel-wic

step "Making sample pictures in $demo/samples"
rm -rf "$demo/bin" "$demo/samples" "$demo/thumbnails" "$demo/wic"
mkdir -p "$demo/bin" "$demo/thumbnails" "$demo/wic"
# vantrel-setup.exe registers the Vantrel.dll and VantrelCodec.dll that sit next to it.
cp "$build/module/Vantrel.dll" "$build/codec/VantrelCodec.dll" "$build/setup/vantrel-setup.exe" \
    "$build/host/vantrel-thumb.exe" "$build/host/vantrel-wic.exe" "$demo/bin/"
host/make-samples.sh "$demo/samples"
ls "$demo/samples"/*.iff | sed 's|^|  |'

step "Registering the handler and the codec in the Wine prefix $demo/wineprefix"
export WINEPREFIX="$root/$demo/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "  creating the prefix (once; takes a while)"
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
setsid wineserver -p60
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# Per machine: Wine's COM looks up classes only in HKEY_LOCAL_MACHINE (a
# per-user --user registration is not seen there), and Wine's user may write it.
wine "$demo/bin/vantrel-setup.exe" install | tr -d '\r' >"$demo/setup.log"
echo "  vantrel-setup.exe install: $(grep -c '^wrote' "$demo/setup.log") keys written (see $demo/setup.log)"

step "Rendering each sample through the handler"
for picture in "$demo"/samples/*.iff; do
    name=$(basename "$picture" .iff)
    wine "$demo/bin/vantrel-thumb.exe" "$picture" "$demo/thumbnails/$name.png" >/dev/null
    printf '  %-18s -> %s (%s)\n' "$name.iff" "$demo/thumbnails/$name.png" \
        "$(identify -format '%wx%h' "$demo/thumbnails/$name.png")"
done
montage -background '#808080' -geometry +4+4 "$demo"/thumbnails/*.png "$demo/contact-sheet.png" 2>/dev/null || true

step "Opening a sample as any WIC program does (WIC's factory, Vantrel's decoder)"
# Under a name WIC knows nothing of: the decoder is chosen by the picture's bytes.
cp "$demo/samples/rose-ham6.iff" "$demo/wic/rose-ham6.picture"
wine "$demo/bin/vantrel-wic.exe" "$demo/wic/rose-ham6.picture" "$demo/wic/rose-ham6.png" | tr -d '\r' | sed 's|^|  |'
printf '  %s: %s\n' "$demo/wic/rose-ham6.png" "$(identify -format '%wx%h %[channels]' "$demo/wic/rose-ham6.png")"

step "Rendering the same samples with the Linux command line"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target vantrel
rm -rf "$demo/linux"
mkdir -p "$demo/linux"
build/release/cli/vantrel convert -d "$demo/linux" "$demo"/samples/*.iff
build/release/cli/vantrel info "$demo/samples/rose-ham6.iff" 2>/dev/null || true
# The PNG that came through WIC against the command line's, pixel by pixel.
differing=$(compare -metric AE "$demo/wic/rose-ham6.png" "$demo/linux/rose-ham6.png" null: 2>&1 || true)
echo "  rose-ham6 through WIC and through 'vantrel convert': $differing pixels differ"

step "Writing the packages into dist/"
scripts/package.sh | sed -n '/^==== Packages/,$p' | tail -n +2 | sed 's|^|  |'

step "Done"
echo "Thumbnails (PNG, straight alpha): $root/$demo/thumbnails/"
[ -f "$demo/contact-sheet.png" ] && echo "All of them on one grey sheet:   $root/$demo/contact-sheet.png"
echo "Read through WIC's factory:       $root/$demo/wic/rose-ham6.png"
echo "The command line's PNGs:          $root/$demo/linux/"
echo "Packages to download (Windows x64 and ARM64 zips, SHA256SUMS): $root/dist/"
echo "Render another picture:  WINEPREFIX=$WINEPREFIX wine $demo/bin/vantrel-thumb.exe PICTURE OUT.png"
