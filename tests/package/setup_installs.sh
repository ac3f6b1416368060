#!/usr/bin/env bash
# The setup program as a user runs it, under Wine, in a Wine prefix of its own (the registry is
# part of what is checked): installed silently into a folder chosen with /D=, installed again
# into another folder (the newer replaces the older: one entry), the installed programs started
# from their folder (programs_start.sh), k4call.exe --version, then the uninstaller: nothing of
# the setup's is left, neither files nor shortcuts nor the entry in the list of installed
# programs, and the library the user put beside k4test.exe stays. Then the same for the current
# user alone (/CurrentUser; Wine's user is an administrator, for whom the default is all users).
#   setup_installs.sh SETUP win64|win32
set -euo pipefail
setup=$1
arch=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEARCH=$arch WINEDEBUG=-all
unset WINEPATH
trap 'wineserver --kill 2>/dev/null || true; rm -rf "$work"' EXIT
. "$here/../support/wine_prefix.sh"
[ "$arch" = win64 ] && view=/reg:64 || view=/reg:32
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\K4Test'

fail() { echo "setup_installs: $*" >&2; exit 1; }
# The value NAME of the uninstall entry in the hive HIVE (HKLM or HKCU); empty without one.
entry() {
    wine reg query "$1\\$key" /v "$2" $view 2>/dev/null | tr -d '\r' \
        | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
entries() { wine reg query "$1\\$key" $view >/dev/null 2>&1; }
unix_path() { winepath -u "$1" 2>/dev/null | sed 's:/*$::'; }
# Every Wine process of the prefix ended: the uninstaller copies itself away and returns at once.
settle() { wineserver --wait; }

installs() { # HIVE FOLDER_DOS MENU_DOS [SETUP ARGUMENT...]
    local hive=$1 dos=$2 menu_dos=$3 folder menu
    shift 3
    wine "$setup" /S "$@" || fail "the setup $* ended with status $?"
    settle
    folder=$(unix_path "$dos")
    menu=$(unix_path "$menu_dos")
    for file in k4test.exe k4monitor.exe k4call.exe k4host.exe uninstall.exe README.txt \
        simulator/Velmora6.dll platforms/qwindows.dll; do
        [ -f "$folder/$file" ] || fail "$file is not in $dos after the setup $*"
    done
    # The simulated controller never lies where the real library is looked for.
    [ ! -e "$folder/Velmora6.dll" ] || fail "a Velmora6.dll lies beside k4test.exe after the setup"
    for link in "K4 Test" "K4 Monitor" "K4 Test with the simulated controller"; do
        [ -f "$menu/K4 Test/$link.lnk" ] || fail "no Start-menu entry \"$link\" in $menu_dos"
    done
    [ "$(entry "$hive" DisplayName)" = "K4 Test" ] || fail "no entry K4 Test in $hive's installed programs"
    [ "$(entry "$hive" InstallLocation)" = "$dos" ] || fail "$hive's entry names $(entry "$hive" InstallLocation), not $dos"
    [ -n "$(entry "$hive" DisplayVersion)" ] && [ -n "$(entry "$hive" Publisher)" ] \
        && [ -n "$(entry "$hive" EstimatedSize)" ] || fail "$hive's entry lacks version, publisher or size"
    [ "$(entry "$hive" DisplayIcon)" = "$dos\\k4test.exe,0" ] || fail "$hive's entry has no icon"
}

uninstalls() { # HIVE FOLDER_DOS MENU_DOS [FILE LEFT...]
    local hive=$1 dos=$2 menu_dos=$3 folder menu left
    shift 3
    folder=$(unix_path "$dos")
    menu=$(unix_path "$menu_dos")
    wine "$dos\\uninstall.exe" /S || fail "the uninstaller ended with status $?"
    settle
    left=$(cd "$folder" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ' || true)
    expected=$(for file in "$@"; do echo "./$file"; done | sort | tr '\n' ' ')
    [ "$left" = "$expected" ] || fail "left in $dos after the uninstaller: ${left:-nothing}; expected: ${expected:-nothing}"
    [ $# -gt 0 ] || [ ! -e "$folder" ] || fail "$dos is left after the uninstaller"
    [ ! -e "$menu/K4 Test" ] || fail "the Start-menu folder K4 Test is left: $(ls "$menu/K4 Test")"
    ! entries "$hive" || fail "the entry in $hive's installed programs is left"
}

all_menu='C:\ProgramData\Microsoft\Windows\Start Menu\Programs'
user_menu="$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs"

installs HKLM 'C:\K4\First' "$all_menu" '/D=C:\K4\First'
installs HKLM 'C:\K4\Second' "$all_menu" '/D=C:\K4\Second'
[ ! -e "$(unix_path 'C:\K4\First')" ] || fail "the older install in C:\\K4\\First is left after a newer one"
echo "setup: installed for all users into C:\\K4\\First, then again into C:\\K4\\Second, which replaced it"

second=$(unix_path 'C:\K4\Second')
bash "$here/programs_start.sh" "$second"
version=$(cd "$second" && wine k4call.exe --version 2>/dev/null | tr -d '\r')
[[ $version == "k4call "* ]] || fail "k4call.exe --version printed: $version"
echo "setup: $version"

uninstalls HKLM 'C:\K4\Second' "$all_menu" Velmora6.dll
rm -rf "$second"
echo "setup: the uninstaller removed everything of the setup's and left the library put beside k4test.exe"

local_programs="$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')\\Programs\\K4 Test"
installs HKCU "$local_programs" "$user_menu" /CurrentUser
entries HKLM && fail "an install for the current user made an entry for all users"
uninstalls HKCU "$local_programs" "$user_menu"
echo "setup: installed for the current user into $local_programs and removed again"
