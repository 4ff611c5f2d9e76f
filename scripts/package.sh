#!/usr/bin/env bash
# Builds every package from scratch, each in its own build folder, and writes
# them into dist/ with a SHA256SUMS file over everything there (--linux: the
# Debian packages only):
#   dist/Vantrel-VERSION-windows-x64.zip, dist/Vantrel-VERSION-windows-arm64.zip
#   dist/vantrel_VERSION_amd64.deb, dist/vantrel-qt5_VERSION_amd64.deb,
#   dist/vantrel-qt6_VERSION_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
version=24.5.11
dist="$root/dist"
jobs=$(nproc)
# File times inside the packages: the last commit's, or a fixed date outside git.
stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 1715385600)

step() { printf '\n==== %s\n' "$*"; }

# ---- Windows packages -------------------------------------------------------

# One zip per processor: Vantrel-VERSION-windows-ARCH/ with Vantrel.dll,
# VantrelCodec.dll, vantrel-setup.exe and README.txt (CRLF line ends), built
# with the toolchain file in a build folder of its own, made anew each time.
windows_zip() {
    local arch=$1 toolchain=$2 machine_text=$3 other_text=$4
    local build="$root/build/package/windows-$arch"
    local name="Vantrel-$version-windows-$arch"
    local stage="$root/build/package/stage-$arch"
    step "Windows $arch: building in ${build#$root/}"
    rm -rf "$build" "$stage"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" >/dev/null
    cmake --build "$build" -j "$jobs" --target vantrel_dll vantrel_codec_dll vantrel-setup
    mkdir -p "$stage/$name"
    cp "$build/module/Vantrel.dll" "$build/codec/VantrelCodec.dll" "$build/setup/vantrel-setup.exe" "$stage/$name/"
    sed -e "s|@VERSION@|$version|g" -e "s|@ARCH@|$arch|g" \
        -e "s|@MACHINE_TEXT@|$machine_text|" -e "s|@OTHER_TEXT@|$other_text|" \
        -e 's/$/\r/' packaging/windows/README.txt >"$stage/$name/README.txt"
    # Fixed times and order, no extra attributes: the same sources give the same zip.
    find "$stage" -exec touch -h -d "@$stamp" {} +
    (cd "$stage" && LC_ALL=C find "$name" | LC_ALL=C sort | TZ=UTC zip -X -q -D "$dist/$name.zip" -@)
    echo "  $dist/$name.zip"
}

package_windows() {
    windows_zip x64 mingw-w64-x86_64.cmake \
        "64-bit Intel and AMD processors (x64)." \
        "On Windows on ARM use Vantrel-$version-windows-arm64.zip instead."
    windows_zip arm64 clang-aarch64-w64-windows.cmake \
        "Windows on ARM (ARM64), where Explorer is an ARM64 program." \
        "Its DLLs serve ARM64 programs only: x64 programs running emulated on\r\nARM64 cannot load them. On x64 Windows use Vantrel-$version-windows-x64.zip instead.\r\nThis build is made on Linux and checked there under arm64 Wine, emulated;\r\nit has not been run on ARM64 Windows itself."
}

# ---- Linux packages ----------------------------------------------------------

# Three binary packages from one build, so that a GNOME desktop pulls in no Qt:
#   vantrel      the command line, thumbnailer, MIME type, gdk-pixbuf and glycin loaders
#   vantrel-qt5  the Qt 5 image-format plugin (KDE Plasma 5, Qt 5 programs)
#   vantrel-qt6  the Qt 6 image-format plugin (KDE Plasma 6, Qt 6 programs)
linux_packages=(vantrel vantrel-qt5 vantrel-qt6)

# Debian's hardening flags, as a Debian build would use them.
linux_build_flags() {
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
    export CXXFLAGS LDFLAGS
}

# The install component that holds each package's files.
linux_component() {
    case $1 in
        vantrel) echo Unspecified ;;
        vantrel-qt5) echo qt5 ;;
        vantrel-qt6) echo qt6 ;;
    esac
}

# Installs the package's part of the release build into its staging folder
# with the file modes, stripping, compression and documents Debian wants.
linux_stage() {
    local build=$1 package=$2 stage=$3
    DESTDIR="$stage" cmake --install "$build" --component "$(linux_component "$package")" >/dev/null
    find "$stage" -type f \( -name '*.so' -o -path '*/bin/*' -o -path '*/libexec/*' \) \
        -exec strip --remove-section=.comment --remove-section=.note --strip-unneeded {} +
    local doc="$stage/usr/share/doc/$package"
    mkdir -p "$doc" "$stage/DEBIAN"
    cp packaging/debian/copyright "$doc/copyright"
    gzip -9n < packaging/debian/changelog > "$doc/changelog.gz"
    [ ! -f "$stage/usr/share/man/man1/vantrel.1" ] || gzip -9n "$stage/usr/share/man/man1/vantrel.1"
    find "$stage" -type d -exec chmod 0755 {} +
    find "$stage" -type f -exec chmod 0644 {} +
    find "$stage/usr/bin" "$stage/usr/libexec" -type f -exec chmod 0755 {} + 2>/dev/null || true
}

linux_md5sums() {
    local stage=$1
    (cd "$stage" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$stage/DEBIAN/md5sums"
}

# Depends from the libraries the package's programs and modules link;
# dpkg-shlibdeps wants the files in debian/PACKAGE below a folder with a
# debian/control.
linux_depends() {
    local build=$1 package=$2
    printf 'Source: vantrel\n\nPackage: %s\nArchitecture: amd64\n' "$package" > "$build/debian/control"
    (cd "$build" && find "debian/$package/usr" -type f \( -name '*.so' -o -path '*/bin/*' -o -path '*/libexec/*' \) |
        LC_ALL=C sort | xargs dpkg-shlibdeps -O) | sed -n 's/^shlibs:Depends=//p'
}

linux_control() {
    local stage=$1 package=$2 depends=$3
    local description="packaging/debian/description"
    [ "$package" = vantrel ] || description="packaging/debian/description-$package"
    {
        echo "Package: $package"
        echo "Source: vantrel"
        echo "Version: $version"
        echo "Architecture: amd64"
        echo "Maintainer: Vantrel developers <maintainers@users.noreply.c-seed-b7404669.example>"
        echo "Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
        echo "Depends: $depends"
        if [ "$package" = vantrel ]; then
            echo "Recommends: shared-mime-info"
        else
            # Its MIME type is what makes "ACBM" files pictures to the desktop.
            echo "Recommends: vantrel (= $version)"
        fi
        echo "Section: graphics"
        echo "Priority: optional"
        echo "Description: $(cat "$description")"
    } > "$stage/DEBIAN/control"
}

# dist/PACKAGE_VERSION_amd64.deb for each package. The MIME database, the
# gdk-pixbuf loaders cache and the man page index follow the package through
# the file triggers of shared-mime-info, libgdk-pixbuf-2.0-0 and man-db, on
# install and removal; Qt and glycin look in their folders each time.
package_linux() {
    step "Debian packages"
    local build="$root/build/package-linux"
    rm -rf "$build"
    (
        linux_build_flags
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
            -DVANTREL_TESTS=OFF >/dev/null
        cmake --build "$build" -j "$jobs" --target vantrel vantrel_pixbuf vantrel-glycin-loader vantrel_qt5 vantrel_qt6
    )
    local package stage deb
    for package in "${linux_packages[@]}"; do
        stage="$build/debian/$package"
        linux_stage "$build" "$package" "$stage"
        linux_control "$stage" "$package" "$(linux_depends "$build" "$package")"
        linux_md5sums "$stage"
        deb="$dist/${package}_${version}_amd64.deb"
        dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
        echo "  $deb"
        dpkg-deb --info "$deb" | sed -n 's/^ \(Depends\|Recommends\|Installed-Size\):/    \1:/p'
        dpkg-deb --contents "$deb" | awk '$6 !~ /\/$/ {print "    " $6}'
    done
}

# ---- All of them --------------------------------------------------------------

# --linux: only the Debian packages, replacing those in dist/ and leaving the rest.
if [ "${1:-}" = --linux ]; then
    mkdir -p "$dist"
    rm -f "$dist"/*.deb
    package_linux
else
    rm -rf "$dist"
    mkdir -p "$dist"
    package_windows
    package_linux
fi
(cd "$dist" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -r sha256sum > SHA256SUMS)
step "Packages in $dist"
cat "$dist/SHA256SUMS"
