#!/usr/bin/env bash
# A Debian 13 (trixie) root for the package tests, kept between runs outside
# the checkout and made from scratch with mmdebstrap when it is missing or was
# made for another package list. Every run works on a throw-away overlay of
# it, so that what a test installs never reaches the kept root.
#
#   debian13-root.sh run REPO CORPUS -- COMMAND...
#
# runs COMMAND as root inside the root, with REPO at /src and CORPUS at
# /corpus (both read-only), entered through a private mount namespace and
# pivot_root: bubblewrap, and so glycin's sandbox, refuses to work under a
# plain chroot. Needs root, mmdebstrap and network access to Debian's archive.
set -euo pipefail
cache=${VANTREL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel}
lower="$cache/debian13-root"
archives="$cache/debian13-archives"
packages="glycin-loaders gir1.2-gly-1 gir1.2-gdkpixbuf-2.0 python3-gi shared-mime-info"

make_root() {
    [ "$(cat "$lower/.vantrel-packages" 2>/dev/null)" = "$packages" ] && return
    echo "Making the Debian 13 root in $lower (mmdebstrap trixie: $packages)"
    rm -rf "$lower" "$lower.new"
    mkdir -p "$cache"
    mmdebstrap --quiet --variant=apt --components=main --include="${packages// /,}" trixie "$lower.new"
    # mmdebstrap leaves no package lists; apt inside needs them.
    chroot "$lower.new" apt-get update -q >/dev/null
    echo "$packages" > "$lower.new/.vantrel-packages"
    mv "$lower.new" "$lower"
}

# Inside the new mount namespace: overlay, the folders, then pivot_root.
enter() {
    local scratch=$1 repo=$2 corpus=$3
    shift 3
    local root="$scratch/root"
    mount -t overlay overlay -o "lowerdir=$lower,upperdir=$scratch/upper,workdir=$scratch/work" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    mount -t tmpfs tmpfs "$root/tmp"
    mkdir -p "$root/src" "$root/corpus"
    mount --bind -o ro "$repo" "$root/src"
    [ ! -d "$corpus" ] || mount --bind -o ro "$corpus" "$root/corpus"
    # Downloads kept between runs, so that a warm run fetches nothing.
    mount --bind "$archives" "$root/var/cache/apt/archives"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    cd "$root"
    mkdir -p .old
    pivot_root . .old
    umount -l /.old
    cd /
    exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
}

case ${1:-} in
    run)
        repo=$(cd "$2" && pwd) corpus=$3
        [ "$4" = -- ] || { echo "usage: $0 run REPO CORPUS -- COMMAND..." >&2; exit 2; }
        shift 4
        make_root
        mkdir -p "$archives/partial"
        scratch=$(mktemp -d)
        trap 'rm -rf "$scratch"' EXIT
        mkdir -p "$scratch/upper" "$scratch/work" "$scratch/root"
        status=0
        unshare -m --propagation private -- "$0" enter "$scratch" "$repo" "$corpus" "$@" || status=$?
        exit $status
        ;;
    enter)
        shift
        enter "$@"
        ;;
    *)
        echo "usage: $0 run REPO CORPUS -- COMMAND..." >&2
        exit 2
        ;;
esac
