#!/usr/bin/env bash
# deb_contents.sh FOLDER: checks the one Debian package that CPack made in FOLDER: its name, its
# dependencies (found from the programs' shared libraries), its files (the simulated controller
# in a folder of its own, never where the real library is looked for), then unpacks it and runs
# the programs from there (programs.sh).
set -euo pipefail
packages=("$1"/k4test_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || {
    echo "FAIL: not one package in $1: ${packages[*]}" >&2
    exit 1
}
package=${packages[0]}
fail() {
    echo "FAIL: $package: $*" >&2
    exit 1
}
here=$(cd "$(dirname "$0")" && pwd)

[[ $(basename "$package") =~ ^k4test_[0-9][0-9.]*_$(dpkg --print-architecture)\.deb$ ]] \
    || fail "not named k4test_<version>_$(dpkg --print-architecture).deb"
depends=$(dpkg-deb --field "$package" Depends)
# Read whole first: grep -q ends at its match, and with pipefail a writer cut off by it fails.
description=$(dpkg-deb --field "$package" Description)
grep -q '\*\.jsonl' <<<"$description" \
    || fail "its description does not say that it opens *.jsonl traces"
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libedit2; do
    grep -q "\b$library\b" <<<"$depends" || fail "does not depend on $library: $depends"
done

files=$(dpkg-deb --contents "$package" | awk '{print $6}' | sed 's|^\./|/|')
for file in /usr/bin/k4test /usr/bin/k4call /usr/bin/k4host /usr/lib/k4test/simulator/libVelmora6.so \
    /usr/share/applications/k4test.desktop /usr/share/icons/hicolor/scalable/apps/k4test.svg \
    /usr/share/applications/k4monitor.desktop /usr/share/mime/packages/k4monitor-trace.xml \
    /usr/share/man/man1/k4test.1.gz /usr/share/man/man1/k4call.1.gz \
    /usr/share/bash-completion/completions/k4call /usr/share/doc/k4test/README.md \
    /usr/share/doc/k4test/simulator/README.md /usr/share/doc/k4test/copyright \
    /usr/share/doc/k4test/changelog.gz; do
    grep -qx "$file" <<<"$files" || fail "lacks $file"
done
strays=$(grep -E '^/usr/(bin|lib|lib/[^/]*-linux-gnu)/libVelmora6' <<<"$files" || true)
[ -z "$strays" ] || fail "holds the simulated controller where the real library is looked for: $strays"
outside=$(grep -v '^/usr/' <<<"$files" | grep -vx '/' || true)
[ -z "$outside" ] || fail "holds files outside /usr: $outside"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"
# The pictures that the shipped README shows are shipped beside it.
for image in $(grep -o '(docs/[^)]*\.png)' "$root/usr/share/doc/k4test/README.md" | tr -d '()' | sort -u); do
    [ -f "$root/usr/share/doc/k4test/$image" ] || fail "lacks $image, which its README shows"
done
bash "$here/programs.sh" "$package" "$root"
echo "package: $(basename "$package") holds what it should; its programs run unpacked"
