#!/usr/bin/env bash
# The Windows build under Wine and the X display: the window (size, native title bar, single instance), the
# search and then the port lists, a clean close that writes Settings.xml in the roaming application data, a
# full upload by the command-line program to the simulated device, and no question asked without a console.
#   smoke_test.sh BIN_FOLDER CLOSER SHOTS
set -u
bin="$1" closer="$2" shots="$3"
mkdir -p "$shots"
source "$(dirname "$0")/../support/wine_user.sh"

# pixels WINDOW CONDITION GEOMETRY -> how many pixels of the area meet the condition (an ImageMagick fx test)
pixels() {
    x import -window "$1" "$home/shot.png" 2>/dev/null || return 1
    x convert "$home/shot.png" -crop "$3" +repage -fx "($2)?1:0" -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}
light="r>0.25"     # the grey status text on the near-black background
reddish="r-g>0.12" # the red of a port that is missing

start_wine "$closer"

step "starting Kitrestore.exe"
wine "$bin/Kitrestore.exe" >"$home/app.log" 2>&1 &
app=$!
window=$(find_window)
check "window appears" test -n "$window"
geometry=$(x xdotool getwindowgeometry "$window" 2>/dev/null | grep Geometry | awk '{print $2}')
check "window is 400 x 200 (got $geometry)" test "$geometry" = "400x200"
check "native title bar" has_native_title_bar "$window"

sleep 2
shot "$window" "$shots/windows-searching.png"
searching_text=$(pixels "$window" "$light" 400x30+0+35)
searching_red=$(pixels "$window" "$reddish" 400x120+0+60)
check "searching: the status line is drawn ($searching_text pixels)" test "${searching_text:-0}" -gt 20
check "searching: no port lists yet" test "${searching_red:-1}" -eq 0

step "waiting for the port lists"
shown=1
for _ in $(seq 1 40); do
    sleep 0.5
    red=$(pixels "$window" "$reddish" 400x120+0+60)
    if [ "${red:-0}" -gt 20 ]; then
        shown=0
        break
    fi
done
shot "$window" "$shots/windows-ports.png"
check "the port lists appear, the missing ports in red" test $shown -eq 0

step "starting a second instance"
wine "$bin/Kitrestore.exe" >"$home/second.log" 2>&1 &
second=$!
check "second start ends by itself" wait_for_exit $second 30
check "still one window" test "$(x xdotool search --name '^Kitrestore$' 2>/dev/null | wc -l)" -eq 1

step "closing the window"
close_window "$closer" "$window" $app 90
settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Quorvel/ZEPHDrumMendkit/Settings.xml"
check "Settings.xml written in the roaming application data" test -s "$settings"
CLI="wine $bin/kitrestore-cli.exe"
check "Settings.xml holds the port names and channels" settings_hold "$(winepath -w "$settings" 2>/dev/null)" \
    "${DEFAULT_SETTINGS[@]}"

step "restoring to the simulated device with kitrestore-cli.exe"
timeout 600 wine "$bin/kitrestore-cli.exe" --simulate --verify >"$home/cli.log" 2>&1
check "kitrestore-cli.exe --simulate --verify exits with status 0" test $? -eq 0
check "every slot verified" grep -q "Verified: slots 1 to 100" "$home/cli.log"

# Standard input from NUL (here /dev/null, which Wine hands over as a character device like NUL) is no console:
# the program says it cannot ask and writes nothing, rather than asking no one.
step "no console to ask on"
timeout 300 wine "$bin/kitrestore-cli.exe" --simulate --sim-ask --slots 5 </dev/null >"$home/noconsole.log" 2>&1
status=$?
check "without a console kitrestore-cli.exe exits with status 2" test $status -eq 2
check "it says there is no terminal to ask on" grep -q "there is no terminal to ask on" "$home/noconsole.log"
check "and asks nothing" sh -c "! grep -q 'Continue?' '$home/noconsole.log'"

# The window program answers --version and --help on the console it was started from, and refuses an unknown
# option, without opening a window.
step "the window program's options"
timeout 60 wine "$bin/Kitrestore.exe" --version >"$home/version.log" 2>&1
check "Kitrestore.exe --version prints the version with status 0" \
    test $? -eq 0 -a -n "$(grep -E '^Kitrestore [0-9]+\.[0-9]+\.[0-9]+' "$home/version.log")"
timeout 60 wine "$bin/Kitrestore.exe" --help >"$home/help.log" 2>&1
check "Kitrestore.exe --help names the command line" test $? -eq 0 -a -n "$(grep -F "kitrestore-cli" "$home/help.log")"
timeout 60 wine "$bin/Kitrestore.exe" --bogus >"$home/bogus.log" 2>&1
check "Kitrestore.exe refuses an unknown option with status 2" \
    test $? -eq 2 -a -n "$(grep -F "Unknown option --bogus" "$home/bogus.log")"

# The MIDI input against a driver of the check's own making: cut-off SysEx, a stop mid-message, a late callback.
step "the Windows MIDI input"
timeout 120 wine "$bin/../checks/kitrestore-winmm-check.exe" >"$home/winmm.log" 2>&1
check "kitrestore-winmm-check.exe passes every check" test $? -eq 0

report app second cli noconsole version help bogus winmm
