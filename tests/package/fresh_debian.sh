#!/usr/bin/env bash
# fresh_debian.sh PACKAGE [BASE]: makes a fresh Debian (the release of this machine, its
# smallest variant) in a folder with debootstrap, installs the package there with apt from the
# Debian archive as a user does, together with man-db and bash-completion, and runs
# apt_install.sh inside: install, use, remove, nothing left. BASE is a folder that debootstrap
# filled before, copied instead of making one anew. As root.
set -euo pipefail
package=$(realpath "$1")
base=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh_debian.sh: needs root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "fresh_debian.sh: needs debootstrap" >&2; exit 1; }
folder=$(mktemp -d)
root=$folder/root
cleanup() {
    if mountpoint -q "$root/proc" && ! umount "$root/proc"; then
        echo "fresh_debian.sh: $root/proc is still mounted; $folder is left" >&2
        return
    fi
    rm -rf "$folder"
}
trap cleanup EXIT
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
if [ -n "$base" ]; then
    cp -a "$base" "$root"
else
    debootstrap --variant=minbase "$release" "$root" http://deb.debian.org/debian >"$folder/log" \
        || { tail -20 "$folder/log" >&2; exit 1; }
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The programs find their folders through /proc/self/exe.
mount -t proc proc "$root/proc"
mkdir -p "$root/check"
cp "$package" "$here"/*.sh "$root/check/"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    bash -c 'set -e
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends man-db bash-completion >/dev/null
        bash /check/apt_install.sh /check/'"$(basename "$package")"
echo "fresh Debian ($release): the package installed, ran and was removed"
