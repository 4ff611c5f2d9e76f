#!/usr/bin/env bash
# Runs the ARM64 Windows build as ARM64 code: Debian's arm64 Wine in an arm64
# root, every program start sent through qemu-aarch64-static by proot (no
# binfmt_misc needed). In that emulated prefix the ARM64 vantrel-setup.exe
# refuses the x64 Vantrel.dll (this system being ARM64) and writes nothing,
# installs the ARM64 one (and its VantrelCodec.dll), runs `check` when it has
# that command (which also decodes through the ARM64 codec and Wine's WIC), and
# uninstalls; in between, the ARM64 render check (tests/windows/render-check)
# renders every generated picture, the corpus and a sample of the damage
# cases through the registered class, by path and, where the DLL offers it,
# as a stream. The x64 render check does the same
# under this machine's Wine with the x64 DLL, and the two outputs must be
# identical; the x64 DLL's pixels are held to the library's by the suites of
# scripts/test-windows.sh.
#
# The root and an initialised Wine prefix are kept outside the clone, in
# VANTREL_ARM64_ROOT (default ${XDG_CACHE_HOME:-~/.cache}/vantrel/arm64-root)
# and beside it (arm64-root-wineprefix), and made when missing or made from
# another recipe. Each run works on a copy of the prefix. Other settings:
# VANTREL_ARM64_SUITE (trixie or bookworm), VANTREL_DEBIAN_MIRROR,
# VANTREL_ARM64_DAMAGE_SAMPLE (every Nth damage case, default 40),
# VANTREL_WINDOWS_BUILD_DIR, VANTREL_WINDOWS_ARM64_BUILD_DIR,
# VANTREL_NATIVE_BUILD_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
started=$(date +%s)

for tool in proot qemu-aarch64-static apt-get dpkg-deb flock wine; do
    if ! command -v "$tool" >/dev/null; then
        echo "test-windows-arm64.sh: $tool not found (scripts/setup-debian.sh installs it)" >&2
        exit 1
    fi
done

# Debian 13's Wine 10, not Debian 12's Wine 8, although both run the ARM64
# DLL and give the same pixels. Wine 10's system DLLs are ARM64 Windows
# images, so every call of the DLL and the test programs goes into code built
# for Windows' ARM64 conventions (Wine 8's are Linux libraries behind stubs),
# and it loads Vantrel.dll away from its preferred base, above 4 GiB, as
# Windows' address randomisation does (Wine 8 loads it at its base, so a
# broken relocation would pass). That costs only the first run, measured on
# 2 shared cores: making the root takes 30 to 35 s against 10 to 16 s (790 MB
# against 430 MB), setting up the prefix 40 s to 2 minutes against 45 to
# 50 s; later runs took 20 to 90 s with either, as the machine's load went.
# VANTREL_ARM64_SUITE=bookworm takes Wine 8.
suite=${VANTREL_ARM64_SUITE:-trixie}
mirror=${VANTREL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
packages=(wine wine64 libwine dash coreutils)
recipe="unpacked arm64 packages of Debian $suite: ${packages[*]}"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vantrel
armroot=${VANTREL_ARM64_ROOT:-$cache/arm64-root}
cached_prefix=$armroot-wineprefix
sample=${VANTREL_ARM64_DAMAGE_SAMPLE:-40}
corpus=$(cd "$root/../shared/corpus" 2>/dev/null && pwd) || {
    echo "test-windows-arm64.sh: the picture corpus ../shared/corpus is missing" >&2
    exit 1
}
build_dir() { mkdir -p "$1" && (cd "$1" && pwd); }
x64=$(build_dir "${VANTREL_WINDOWS_BUILD_DIR:-build/windows}")
arm64=$(build_dir "${VANTREL_WINDOWS_ARM64_BUILD_DIR:-build/windows-arm64}")
native=$(build_dir "${VANTREL_NATIVE_BUILD_DIR:-build/native}")
work=$arm64/emulated
mkdir -p "$work" "$(dirname "$armroot")"

since() { echo "$(($(date +%s) - $1)) s"; }

# emulated ROOT PREFIX SCRIPT [ARG...]: runs SCRIPT with /bin/sh of the arm64
# root, every program through qemu, PREFIX as its Wine prefix. proot returns
# only when every process it started has ended, a wineserver too: a script
# runs all the programs of one step and waits for its server.
emulated() {
    local into=$1 prefix=$2 script=$3
    shift 3
    # The qemu's default processor has branch-target identification, which
    # Wine 10's ntdll is mapped with and faults on: take one without.
    proot -q "qemu-aarch64-static -cpu cortex-a72" -0 -r "$into" \
        -b /dev -b /proc -b /sys -b "$prefix:/root/wineprefix" \
        -b "$root:$root" -b "$arm64:$arm64" -b "$x64:$x64" -b "$corpus:$corpus" -w / \
        /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root WINEPREFIX=/root/wineprefix WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=" /bin/sh -c "$script" sh "$@"
}

# The root from the arm64 packages of Wine and everything they depend on,
# unpacked with dpkg-deb: apt resolves and downloads them into a private
# state folder, as for an empty system, and no maintainer script runs (Wine
# needs none). About 30 s, where debootstrap --foreign took 6 minutes (47 s,
# then 310 s for its second stage under emulation) and 1.1 GB.
make_root() {
    local into=$1 apt=$1.apt
    rm -rf "$into" "$apt"
    mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/etc/apt.conf.d" "$apt/etc/preferences.d" \
        "$apt/etc/sources.list.d" "$into/usr/bin" "$into/usr/sbin" "$into/usr/lib"
    : >"$apt/status"
    echo "deb [arch=arm64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
        >"$apt/etc/sources.list"
    local options=(-q -o Dir::Etc="$apt/etc" -o Dir::State="$apt" -o Dir::State::Lists="$apt/lists"
        -o Dir::State::status="$apt/status" -o Dir::Cache="$apt" -o Dir::Cache::Archives="$apt/archives"
        -o APT::Architecture=arm64 -o APT::Architectures::=arm64 -o APT::Install-Recommends=false
        -o Debug::NoLocking=true -o APT::Sandbox::User="$(id -un)")
    apt-get "${options[@]}" update
    apt-get "${options[@]}" -y --download-only install "${packages[@]}"
    # Merged /usr, as Debian installs it: packages that still ship /lib fill /usr/lib.
    local d deb
    for d in bin sbin lib; do ln -s "usr/$d" "$into/$d"; done
    for deb in "$apt"/archives/*.deb; do
        dpkg-deb --fsys-tarfile "$deb" | tar -x --keep-directory-symlink -C "$into"
    done
    mkdir -p "$into/proc" "$into/dev" "$into/sys" "$into/tmp" "$into/root/wineprefix"
    chmod 1777 "$into/tmp"
    rm -rf "$apt"
}

# A prefix initialised by wineboot under emulation: 40 s to 2 minutes.
make_prefix() {
    local prefix=$1
    rm -rf "$prefix"
    mkdir -p "$prefix"
    emulated "$armroot" "$prefix" '/usr/lib/wine/wine64 wineboot -i; /usr/lib/wine/wineserver -w'
    [ -f "$prefix/system.reg" ]
}

# Makes what is missing of the cached root and prefix, under an exclusive
# lock (another clone may be making them); the run holds it shared.
prepare_root() {
    exec 9>"$armroot.lock"
    flock 9
    if [ "$(cat "$armroot/.vantrel-root" 2>/dev/null)" != "$recipe" ]; then
        local t=$(date +%s)
        echo "Making the arm64 root $armroot ($recipe)"
        rm -rf "$armroot" "$cached_prefix"
        make_root "$armroot.new"
        echo "$recipe" >"$armroot.new/.vantrel-root"
        mv "$armroot.new" "$armroot"
        echo "arm64 root made: $(since "$t")"
    fi
    if [ ! -f "$cached_prefix/system.reg" ]; then
        local t=$(date +%s)
        echo "Setting up the arm64 Wine prefix $cached_prefix"
        make_prefix "$cached_prefix.new"
        mv "$cached_prefix.new" "$cached_prefix"
        echo "arm64 Wine prefix set up: $(since "$t")"
    fi
}

# The x64 run's prefix, in the build folder like scripts/test-windows.sh's.
export WINEPREFIX=$work/x64-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
prepare_x64_prefix() {
    [ -f "$WINEPREFIX/system.reg" ] && return 0
    mkdir -p "$WINEPREFIX"
    wineboot -i && wineserver -w
}

# Both prefixes are made while the programs build.
prepare_root >"$work/prepare-root.log" 2>&1 &
root_job=$!
prepare_x64_prefix >"$work/prepare-x64.log" 2>&1 &
x64_job=$!
trap 'kill "$root_job" "$x64_job" 2>/dev/null || true; wineserver -k >/dev/null 2>&1 || true' EXIT

t=$(date +%s)
programs=(vantrel_dll vantrel_codec_dll vantrel-setup vantrel_render_check)
cmake -S . -B "$x64" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$x64" -j "$(nproc)" --target "${programs[@]}"
cmake -S . -B "$arm64" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/clang-aarch64-w64-windows.cmake" >/dev/null
cmake --build "$arm64" -j "$(nproc)" --target "${programs[@]}"
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" -j "$(nproc)" --target vantrel_picture_files
echo "builds: $(since "$t")"

# The pictures, one Windows path a line: the generated set and the sample of
# damage cases written by the native library, and the corpus where it is.
rm -rf "$work/pictures"
"$native/fuzz/vantrel_picture_files" "$work/pictures" "$sample" "$corpus"
{
    find "$work/pictures" -type f -name '*.iff'
    find "$corpus" -maxdepth 1 -type f ! -name '*.md'
} | LC_ALL=C sort | sed 's|/|\\|g; s|^|Z:|' >"$work/list.txt"
list_windows="Z:$(printf '%s' "$work/list.txt" | tr / '\\')"
echo "pictures listed: $(wc -l <"$work/list.txt")"

# Each architecture's DLLs beside the setup tool that registers them.
stage() {
    rm -rf "$work/$1" && mkdir -p "$work/$1" &&
        cp "$2/module/Vantrel.dll" "$2/codec/VantrelCodec.dll" "$3/setup/vantrel-setup.exe" "$work/$1/"
}
stage x64 "$x64" "$x64"
stage arm64 "$arm64" "$arm64"
stage x64-dll-arm64-setup "$x64" "$arm64"

# run STEP PROGRAM [ARG...]: its output, errors and exit status in STEP.out,
# STEP.err and STEP.status of the work folder (the emulated shell has its own
# copy of this, which also times each step).
run() {
    local name=$1
    shift
    "$@" >"$name.out" 2>"$name.err" && echo 0 >"$name.status" || echo $? >"$name.status"
}

t=$(date +%s)
wait "$x64_job" || { cat "$work/prepare-x64.log" >&2; echo "Setting up the x64 Wine prefix failed" >&2; exit 1; }
cd "$work"
rm -f ./*.status
run x64-help wine x64/vantrel-setup.exe --help
# The setup tool's check command, once it has one.
offers_check=no
if grep -qw check x64-help.out; then offers_check=yes; fi
run x64-install wine x64/vantrel-setup.exe install
[ "$offers_check" = no ] || run x64-check wine x64/vantrel-setup.exe check
run x64-render wine "$x64/tests/windows/render-check/vantrel-render-check.exe" "$list_windows"
run x64-uninstall wine x64/vantrel-setup.exe uninstall
wineserver -w
cd "$root"
echo "x64 under this machine's Wine: $(since "$t")"

t=$(date +%s)
if ! wait "$root_job"; then
    cat "$work/prepare-root.log" >&2
    echo "Making the arm64 root failed" >&2
    exit 1
fi
cat "$work/prepare-root.log"
echo "waited for the arm64 root: $(since "$t")"
exec 9<"$armroot.lock"
flock -s 9

# The ARM64 programs, all in one emulated shell.
t=$(date +%s)
rm -rf "$work/arm64-prefix" "$work/steps.times"
cp -a "$cached_prefix" "$work/arm64-prefix"
steps='
cd "$1"
run() {
    name=$1; shift; begun=$(date +%s)
    timeout 600 "$@" >"$name.out" 2>"$name.err"; echo $? >"$name.status"
    echo "$name $(($(date +%s) - begun)) s" >>steps.times
}
wine=/usr/lib/wine/wine64
# One server, with Wine'"'"'s own services, for every step: each program then
# starts in about a second instead of 10 to 15.
/usr/lib/wine/wineserver -p
run boot $wine wineboot
clsid="HKLM\\Software\\Classes\\CLSID\\{ED61F10D-555F-4513-8499-57B901D98985}"
run help $wine arm64/vantrel-setup.exe --help
run refused $wine x64-dll-arm64-setup/vantrel-setup.exe install
run refused-reg $wine reg query "$clsid"
run refused-uninstall $wine arm64/vantrel-setup.exe uninstall
run install $wine arm64/vantrel-setup.exe install
run installed-reg $wine reg query "$clsid"
[ "$4" = no ] || run check $wine arm64/vantrel-setup.exe check
run render $wine "$2" "$3"
run uninstall $wine arm64/vantrel-setup.exe uninstall
run uninstalled-reg $wine reg query "$clsid"
/usr/lib/wine/wineserver -k
/usr/lib/wine/wineserver -w
'
emulated "$armroot" "$work/arm64-prefix" "$steps" "$work" \
    "$arm64/tests/windows/render-check/vantrel-render-check.exe" "$list_windows" "$offers_check" \
    >"$work/emulated.log" 2>&1 || {
    cat "$work/emulated.log" >&2
    echo "The emulated run failed" >&2
    exit 1
}
echo "ARM64 under emulation: $(since "$t") ($(paste -s -d, "$work/steps.times" | sed 's/,/, /g'))"

# What each step must have done.
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
status_of() { cat "$work/$1.status" 2>/dev/null || echo "not run"; }
expect_status() {
    local step=$1 want=$2 got
    got=$(status_of "$step")
    [ "$got" = "$want" ] || fail "$step: exit status $got, expected $want; its errors: $(head -c 2000 "$work/$step.err")"
}
expect_text() { grep -qF -- "$3" "$work/$1.$2" || fail "$1: its $2 lacks \"$3\""; }

for arch in x64- ""; do
    expect_status "${arch}install" 0
    [ "$offers_check" = no ] || expect_status "${arch}check" 0
    expect_status "${arch}render" 0
    expect_status "${arch}uninstall" 0
    expect_text "${arch}uninstall" out "Vantrel is unregistered"
done
expect_status help 0
cmp -s "$work/x64-help.out" "$work/help.out" || fail "help: the ARM64 setup's text differs from the x64 one's"
expect_status refused 1
expect_text refused err "is built for x64, but this system is ARM64"
expect_status refused-reg 1
expect_status refused-uninstall 0
expect_text refused-uninstall out "nothing to uninstall"
expect_status installed-reg 0
[ "$offers_check" = no ] || expect_text check out "built for ARM64 like this system"
[ "$offers_check" = no ] || expect_text check out "decoded a test picture through WIC: 16 x 8"
expect_status uninstalled-reg 1

if ! cmp -s "$work/x64-render.out" "$work/render.out"; then
    fail "the ARM64 render check differs from the x64 one (first differences below)"
    diff "$work/x64-render.out" "$work/render.out" | head -n 40 >&2 || true
fi
pictures=$(wc -l <"$work/list.txt")
grep -qx "pictures: $pictures" "$work/render.out" || fail "the ARM64 render check did not go through all $pictures pictures"
grep -qx "DllCanUnloadNow: 0x00000000" "$work/render.out" || fail "DllCanUnloadNow did not answer S_OK"
# Every picture the handler draws is also decoded through WIC's factory, by
# VantrelCodec.dll: its line says so.
undecoded=$(awk '$2 == "file:" && / thumbnail 0x00000000 / { drawn[$1] = 1 }
    $2 == "wic:" && drawn[$1] && !/ vantrel frame 0x00000000 .* bgra fnv / { n++ } END { print n + 0 }' "$work/render.out")
decoded=$(grep -c ' vantrel frame 0x00000000 .* bgra fnv ' "$work/render.out" || true)
[ "$undecoded" -eq 0 ] || fail "$undecoded pictures the handler draws were not decoded through WIC by Vantrel's decoder"
[ "$decoded" -gt 0 ] || fail "no picture was decoded through WIC by Vantrel's decoder"

[ "$failures" -eq 0 ] || { echo "ARM64 under emulation: $failures failures" >&2; exit 1; }
head -n 1 "$work/render.out"
echo "ARM64 and x64 render checks identical: $pictures pictures, $(grep -c ' thumbnail 0x00000000 ' "$work/render.out") thumbnails, $decoded decoded through WIC by VantrelCodec.dll"
echo "ARM64 setup: x64 DLL refused, nothing written; install, $([ "$offers_check" = no ] || echo "check, ")uninstall"
echo "test-windows-arm64.sh: $(since "$started")"
