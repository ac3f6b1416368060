#!/usr/bin/env bash
# apt_install.sh PACKAGE: installs the package into this very system with apt (which brings its
# dependencies), uses it there as a user does (programs.sh, `man k4call`, the completion as
# bash-completion loads it), removes it with apt and checks that nothing of it is left. As root
# on a machine of its own only (CI's, or a fresh Debian in a chroot: fresh_debian.sh); it
# refuses where K4 Test is already installed.
set -euo pipefail
package=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root: it installs into this system"
if dpkg-query -W -f='${Status}' k4test 2>/dev/null | grep -q 'install ok installed'; then
    fail "k4test is installed here already; this check installs and removes its own"
fi
export DEBIAN_FRONTEND=noninteractive
files=$(dpkg-deb --contents "$package" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
trap 'apt-get purge -y -qq k4test >/dev/null 2>&1 || true' EXIT

apt-get install -y -qq --no-install-recommends "$package" >/dev/null
[ "$(command -v k4call)" = /usr/bin/k4call ] || fail "k4call is not /usr/bin/k4call on the path"
bash "$here/programs.sh" "$package" /
[ "$(man -w k4call)" = /usr/share/man/man1/k4call.1.gz ] || fail "man -w k4call: $(man -w k4call)"
man k4call 2>/dev/null | grep -q 'k4call --simulator' || fail "man k4call shows no examples"
if [ -f /usr/share/bash-completion/bash_completion ]; then
    # As an interactive shell gets it: loaded by bash-completion when k4call is first completed.
    bash --norc --noprofile -c '. /usr/share/bash-completion/bash_completion
        __load_completion k4call && complete -p k4call' | grep -q _k4call \
        || fail "bash-completion does not load the completion of k4call"
fi

# Removed as the README says; the package has no configuration files, so nothing stays for a
# purge.
apt-get remove -y -qq k4test >/dev/null
left=$(while read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then echo "$path"; fi
done <<<"$files")
[ -z "$left" ] || fail "left behind after removal: $left"
for folder in /usr/lib/k4test /usr/share/doc/k4test; do
    [ ! -e "$folder" ] || fail "left behind after removal: $folder"
done
state=$(dpkg-query -W -f='${Status}' k4test 2>/dev/null || true)
case $state in
"" | *" not-installed") ;;
*) fail "dpkg still knows k4test after apt-get remove: $state" ;;
esac
echo "apt: installed, used and removed without a trace: $(basename "$package")"
