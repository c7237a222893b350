#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix: a silent install puts the programs, the licence, the
# Start-menu shortcut and the uninstall key in place; the installed programs work; a silent uninstall removes
# them and the key but leaves the user's Settings.xml; neither goes on while Kitrestore runs. Also photographs the
# installer's welcome page.
#   installer_test.sh SETUP CLOSER SHOTS
set -u
setup="$1" closer="$2" shots="$3"
mkdir -p "$shots"
source "$(dirname "$0")/../support/wine_user.sh"

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kitrestore'
program="$WINEPREFIX/drive_c/Program Files/Kitrestore"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kitrestore.lnk"
settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Quorvel/ZEPHDrumMendkit/Settings.xml"
version=$(head -n 1 "$(dirname "$0")/../../VERSION")

start_wine "$closer"

step "the welcome page"
wine "$setup" >"$home/welcome.log" 2>&1 &
welcome=$!
page=""
for _ in $(seq 1 300); do
    page=$(x xdotool search --onlyvisible --name '^Kitrestore Setup$' 2>/dev/null | head -1)
    [ -n "$page" ] && break
    sleep 0.1
done
check "the installer shows its welcome page" test -n "$page"
if [ -n "$page" ]; then
    sleep 2 # drawn
    shot "$page" "$shots/installer-welcome.png"
fi
kill $welcome 2>/dev/null
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null

step "silent install"
timeout 300 wine "$setup" /S >"$home/install.log" 2>&1
check "setup.exe /S exits with status 0" test $? -eq 0
wineserver -w
for file in Kitrestore.exe kitrestore-cli.exe LICENSE.txt Uninstall.exe; do
    check "installed: $file" test -s "$program/$file"
done
check "Start-menu shortcut" test -s "$shortcut"
for file in Kitrestore.exe kitrestore-cli.exe; do
    check "$file carries version $version and its publisher" sh -c \
        "strings -el '$program/$file' | grep -qx '$version' && strings -el '$program/$file' | grep -qx Quorvel"
done
wine reg query "$key" >"$home/key.log" 2>&1
check "uninstall key with the version" grep -q "DisplayVersion.*$version" "$home/key.log"
check "uninstall key with the publisher" grep -q "Publisher.*Quorvel" "$home/key.log"
check "uninstall key with the quiet uninstaller" grep -q "QuietUninstallString" "$home/key.log"

step "the installed programs"
timeout 600 wine "$program/kitrestore-cli.exe" --simulate --verify >"$home/cli.log" 2>&1
check "installed kitrestore-cli.exe --simulate --verify exits with status 0" test $? -eq 0
check "every slot verified" grep -q "Verified: slots 1 to 100" "$home/cli.log"

wine "$program/Kitrestore.exe" >"$home/app.log" 2>&1 &
app=$!
window=$(find_window)
check "installed Kitrestore.exe opens its window" test -n "$window"

# While Kitrestore runs, neither the uninstaller nor the installer goes on: a silent run ends with status 2 and
# leaves every file and the uninstall entry in place. (_?= runs the uninstaller where it is, so its status is its
# own rather than that of the copy it would start; NSIS takes it unquoted, so the folder is named without spaces.)
step "while Kitrestore runs"
timeout 300 wine "$program/Uninstall.exe" /S '_?=C:\PROGRA~1\Kitrestore' >"$home/uninstall-running.log" 2>&1
status=$?
check "Uninstall.exe /S ends with status 2 while Kitrestore runs (it ended with $status)" test $status -eq 2
timeout 300 wine "$setup" /S >"$home/install-running.log" 2>&1
status=$?
check "setup.exe /S ends with status 2 while Kitrestore runs (it ended with $status)" test $status -eq 2
for file in Kitrestore.exe kitrestore-cli.exe Uninstall.exe; do
    check "still installed while it ran: $file" test -s "$program/$file"
done
wine reg query "$key" >/dev/null 2>&1
check "the uninstall entry stays while it ran" test $? -eq 0

[ -n "$window" ] && close_window "$closer" "$window" $app 90
check "the window wrote Settings.xml" test -s "$settings"

step "silent uninstall"
timeout 300 wine "$program/Uninstall.exe" /S >"$home/uninstall.log" 2>&1
wineserver -w # the uninstaller runs on from a copy of itself in the temporary folder
check "program files removed" test ! -e "$program"
check "shortcut removed" test ! -e "$shortcut"
wine reg query "$key" >/dev/null 2>&1
check "uninstall key removed" test $? -ne 0
check "Settings.xml stays" test -s "$settings"

report install cli app uninstall-running install-running uninstall
