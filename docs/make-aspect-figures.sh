#!/usr/bin/env bash
# Makes the two pictures of the README's section on pixel aspect: a 320 x 400
# interlaced picture (a round ball, drawn for a screen whose pixels were twice
# as wide as tall) as `vantrel thumbnail --pixels` and `vantrel thumbnail` show
# it. Needs ImageMagick, netpbm and python3 (scripts/setup-debian.sh installs
# them) and the command line built in build/release or named by VANTREL.
#   docs/make-aspect-figures.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
vantrel=${VANTREL:-$root/build/release/cli/vantrel}
if [ ! -x "$vantrel" ]; then
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF >/dev/null
    cmake --build "$root/build/release" --target vantrel >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The scene as it was meant to be seen (640 x 400), squeezed into the 320
# columns the interlaced low-resolution screen stored.
convert -size 640x400 gradient:'#6FA8DC'-'#FFFFFF' \
    -fill '#3D7A3D' -draw 'rectangle 0,300 640,400' \
    -fill '#F08C28' -stroke '#202020' -strokewidth 4 -draw 'circle 320,190 320,60' \
    -resize '320x400!' -colors 32 ppm:"$work/scene.ppm"
ppmtoilbm "$work/scene.ppm" >"$work/plain.iff" 2>/dev/null
# ppmtoilbm writes no display mode for such a picture: add "CAMG" with the
# interlace bit after the "BMHD" (12 + 8 + 20 bytes in).
python3 - "$work/plain.iff" "$work/ball-320x400-interlaced.iff" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
camg = b"CAMG" + struct.pack(">II", 4, 0x00000004)
body = data[:40] + camg + data[40:]
open(sys.argv[2], "wb").write(body[:4] + struct.pack(">I", len(body) - 8) + body[8:])
PY
"$vantrel" info "$work/ball-320x400-interlaced.iff" | grep 'pixel aspect'
"$vantrel" thumbnail --pixels "$work/ball-320x400-interlaced.iff" "$root/docs/aspect-stored.png"
"$vantrel" thumbnail "$work/ball-320x400-interlaced.iff" "$root/docs/aspect-shown.png"
echo "wrote docs/aspect-stored.png and docs/aspect-shown.png"
