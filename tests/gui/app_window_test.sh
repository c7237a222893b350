#!/usr/bin/env bash
# Window tests with the real binaries under the X display (Xvfb of their own when none is set, so that a plain
# ctest runs them too):
# the window's size and title, a single instance, a clean close that writes Settings.xml, and the whole upload
# clicked through KitrestoreDemo. Screenshots of each stage are kept in the build folder.
set -u
app="$1" demo="$2" closer="$3" shots="$4" CLI="$5"
mkdir -p "$shots"
home="$(mktemp -d)"
trap 'rm -rf "$home"; kill $(jobs -p) 2>/dev/null' EXIT
export HOME="$home"
unset XDG_CONFIG_HOME
# In the sanitizer build, the leak reports of whole programs point into system libraries that are loaded and
# unloaded at run time (no symbols left to attribute them); memory errors still abort.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
X=0 Y=0
source "$(dirname "$0")/../support/window_checks.sh"
source "$(dirname "$0")/../../scripts/lib/common.sh"
trap 'kitrestore_stop_display; rm -rf "$home"; kill $(jobs -p) 2>/dev/null' EXIT
kitrestore_ensure_display || exit 1

# Without a window manager nobody has created its atoms yet; a program only sets the hints and offers the close
# protocol when they exist (the test display runs with -noreset, so they stay).
x "$closer" --intern

# Without a desktop to show a window on, both programs say so and end with status 1.
no_desktop() { # no_desktop PROGRAM NAME DISPLAY-OR-EMPTY
    local out="$home/no-desktop.log" status
    if [ -n "$3" ]; then
        DISPLAY="$3" "$1" >"$out" 2>&1
    else
        env -u DISPLAY "$1" >"$out" 2>&1
    fi
    status=$?
    [ "$status" -eq 1 ] && grep -qxF "$2 needs a graphical desktop; kitrestore-cli restores from a terminal." "$out"
}
check "no display set: the application says it needs a desktop" no_desktop "$app" Kitrestore ""
check "an unreachable display: the application says it needs a desktop" no_desktop "$app" Kitrestore :999
check "an unreachable display: the demo says it needs a desktop" no_desktop "$demo" KitrestoreDemo :999

# The window program answers --help and --version on the terminal and refuses what it does not know, without a
# window (or a desktop) either way.
answers() { # answers STATUS TEXT ARGS...: exits with STATUS and prints a line that is TEXT
    local wanted="$1" text="$2" out="$home/answers.log"
    shift 2
    env -u DISPLAY "$app" "$@" >"$out" 2>&1
    [ $? -eq "$wanted" ] && grep -qxF "$text" "$out"
}
check "the application's --version" answers 0 "Kitrestore $(head -n 1 "$(dirname "$0")/../../VERSION")" --version
check "the application's --help names the command line" answers 0 \
    "Without a desktop, kitrestore-cli restores from a terminal (kitrestore-cli --help)." --help
check "the application's --help lists its options" answers 0 "  --version  show the version" --help
check "and where its files are" answers 0 "  $home/.config/Quorvel/ZEPHDrumMendkit" --help
check "the application refuses an unknown option" answers 2 "Unknown option --bogus; see --help." --bogus

# The application: one 400 x 200 window titled "Kitrestore".
"$app" >"$home/app.log" 2>&1 &
pid=$!
window=$(find_window $pid)
check "window appears" test -n "$window"
geometry=$(x xdotool getwindowgeometry "$window" 2>/dev/null | grep Geometry | awk '{print $2}')
check "window is 400 x 200 (got $geometry)" test "$geometry" = "400x200"
check "native title bar" has_native_title_bar "$window"
check "the window carries the program's icon" has_icon "$window"
# The window is put together before it is shown: the first one mapped is the one that stays (a native window
# replaced while starting flashes up and vanishes).
sleep 2
check "the window shown first is the one that stays" test "$(find_window $pid)" = "$window"
shot "$window" "$shots/app-searching.png"

# The one-window lock and its pipe are in a folder only the user can write, not in a shared one another user could
# take first.
check "the lock and the pipe are in the user's own folder" \
    sh -c "! ls -l /proc/$pid/fd 2>/dev/null | grep -qE ' (/var/tmp/|/tmp/Kitrestore)' &&
           ls -l /proc/$pid/fd | grep -qF '${XDG_RUNTIME_DIR:-$home/.cache}/Kitrestore/'"
check "which only the user can enter" \
    test "$(stat -c %a "${XDG_RUNTIME_DIR:-$home/.cache}/Kitrestore" 2>/dev/null)" = 700
# A second start hands over to the running one and opens no window.
"$app" >"$home/second.log" 2>&1 &
second=$!
check "second start ends by itself" wait_for_exit $second 10
check "second start says it handed over" grep -qF "is already running on this desktop" "$home/second.log"
# Another desktop is apart: a start there runs beside this one (as another run of these tests does).
other_display=$(DISPLAY="" bash -c 'source "$1"; kitrestore_ensure_display >/dev/null && echo "$DISPLAY $KITRESTORE_XVFB_PID"' _ \
    "$(dirname "$0")/../../scripts/lib/common.sh")
if [ -n "$other_display" ]; then
    DISPLAY="${other_display% *}" "$app" >"$home/other-desktop.log" 2>&1 &
    beside=$!
    sleep 3
    check "a start on another desktop runs beside this one" kill -0 $beside
    kill $beside 2>/dev/null
    wait $beside 2>/dev/null
    kill "${other_display#* }" 2>/dev/null
fi
check "still one window" test "$(x xdotool search --name '^Kitrestore$' 2>/dev/null | wc -l)" -eq 1

# Closing the window quits cleanly and writes the settings file.
close_window "$closer" "$window" $pid 15
settings="$home/.config/Quorvel/ZEPHDrumMendkit/Settings.xml"
check "Settings.xml written" test -s "$settings"
check "Settings.xml holds the port names and channels" settings_hold "$settings" "${DEFAULT_SETTINGS[@]}"

# A runtime folder others may write in (or that another user owns) is passed over for the user's cache: nobody
# else can then swap the lock's folder for one of theirs.
shared_runtime=$(mktemp -d)
chmod 0777 "$shared_runtime"
XDG_RUNTIME_DIR="$shared_runtime" "$app" >"$home/shared-runtime.log" 2>&1 &
pid=$!
window=$(find_window $pid)
check "with a shared runtime folder the lock and the pipe are in the user's cache" \
    sh -c "ls -l /proc/$pid/fd | grep -qF '$home/.cache/Kitrestore/' && test ! -e '$shared_runtime/Kitrestore'"
close_window "$closer" "$window" $pid 15
rm -rf "$shared_runtime"

# The demo's own command line: its help, and a misspelt option refused before any window.
"$demo" --help >"$home/demo-help.log" 2>&1
check "the demo's --help says what it takes, with status 0" test $? -eq 0 -a -n "$(grep -F -- "--sim-fail-at N" "$home/demo-help.log")"
"$demo" --sim-fial-at 3 >"$home/demo-bad.log" 2>&1
check "a misspelt demo option is refused with status 2" \
    test $? -eq 2 -a -n "$(grep -F "Unknown option --sim-fial-at; see --help." "$home/demo-bad.log")"

# The demo: found, click "Upload Presets", the whole upload, the success text.
"$demo" >"$home/demo.log" 2>&1 &
demo_pid=$!
window=$(find_window $demo_pid)
check "demo window appears" test -n "$window"
check "the demo's title says it is simulated" test "$(x xdotool getwindowname "$window")" = "Kitrestore (simulated)"
sleep 3
shot "$window" "$shots/demo-found.png"
step "clicking Upload Presets"
eval "$(x xdotool getwindowgeometry --shell "$window")"
x xdotool mousemove $((X + 200)) $((Y + 124)) click 1
check "Upload Presets asks first, and Escape writes nothing" answer "Upload Presets" Escape
x xdotool mousemove 0 0 # off the button, which the pointer lights up
sleep 1
check "after Escape no upload runs: the upload row is still there" upload_row_shown "$window"
x xdotool mousemove $((X + 200)) $((Y + 124)) click 1
shot "$window" "$shots/demo-reading-kits.png" # the kits about to be replaced are read before the question
check "asked again, Return replaces" answer "Upload Presets" Return "$shots/demo-question.png"
check "the question's warning sign is whole: nothing of it along the dialog's top edge" \
    test "$(x convert "$shots/demo-question.png" -crop 100x3+10+2 +repage -fx "r-b" -format "%[fx:maxima<0.1]" info:)" = 1
check "and it is there, in the accent, below it" \
    test "$(x convert "$shots/demo-question.png" -crop 60x50+12+18 +repage -fx "r-b" -format "%[fx:maxima>0.5]" info:)" = 1
sleep 1
shot "$window" "$shots/demo-uploading.png"
step "waiting for the upload to finish"
check "upload finished" upload_ended "$window"
shot "$window" "$shots/demo-done.png"
check "the kits kept before the upload are in the trial's folder" \
    test -n "$(ls "$home/.config/Quorvel/ZEPHDrumMendkit Trial/" | grep '^kits-.*\.zephkits$')"
# The read-back's line under the success stays whole at each scale.
check "at 1x the read-back's line reads back whole" reads_back "$shots/demo-done.png" 1 \
    "100 kits read back from the ZEPH Drum match."
for scale in 1.5 2; do
    x xdotool windowsize "$window" "$(echo "400 * $scale / 1" | bc)" "$(echo "200 * $scale / 1" | bc)"
    sleep 2
    shot "$window" "$shots/demo-done-${scale}x.png"
    check "at ${scale}x the read-back's line reads back whole" reads_back "$shots/demo-done-${scale}x.png" "$scale" \
        "100 kits read back from the ZEPH Drum match."
done
x xdotool windowsize "$window" 400 200
sleep 1
step "clicking Close"
eval "$(x xdotool getwindowgeometry --shell "$window")"
x xdotool mousemove $((X + 200)) $((Y + 162)) click 1
check "the Close button quits" wait_for_exit $demo_pid 30

# A failed upload offers the way back: preset 41's first block goes unanswered in each of its three attempts (the
# window tries a preset twice more by itself), the upload stops there, the button comes back as "Resume from
# preset 41" beside "Upload all", and the resume stores the rest.
# The demo keeps its record apart from a real restore's, which it never touches: one is there (a copy of a
# trial's) through every demo session below.
record="$home/.config/Quorvel/ZEPHDrumMendkit Trial/LastUpload.state"
real_record="$home/.config/Quorvel/ZEPHDrumMendkit/LastUpload.state"
"$CLI" --simulate --slots 1-9 --sim-fail-at 7 --retries 0 >"$home/cli-real.log" 2>&1
cp "$record" "$real_record" && cp "$record" "$home/real-record" && rm -f "$record"
check "a trial's record made the real one" test -s "$real_record"
"$demo" --sim-drop-once 41 --sim-drop-times 3 >"$home/resume.log" 2>&1 &
demo_pid=$!
window=$(find_window $demo_pid)
check "demo window with a faulty device appears" test -n "$window"
sleep 3
step "clicking Upload Presets, the upload fails at preset 41"
eval "$(x xdotool getwindowgeometry --shell "$window")"
x xdotool mousemove $((X + 200)) $((Y + 124)) click 1
answer "Upload Presets" Return
sleep 1
check "the failed upload ended" upload_ended "$window"
shot "$window" "$shots/demo-failed.png"
check "the failure's story reads back whole" reads_back "$shots/demo-failed.png" 1 \
    "Stopped at preset 41: the ZEPH Drum refused pattern block 12. Presets 1 to 40 are stored; 41 to 100 remain."
check "the failure is recorded" test -s "$record"
check "the button came back as a resume beside Upload all" resume_offered "$window"
step "clicking Resume from preset 41"
x xdotool mousemove $((X + 140)) $((Y + 124)) click 1
answer "Upload Presets" Return
sleep 1
check "the resumed upload ended" upload_ended "$window"
shot "$window" "$shots/demo-resumed.png"
check "the resume stored the rest: nothing left to resume" test ! -e "$record"
x xdotool mousemove $((X + 200)) $((Y + 162)) click 1
check "the Close button quits after a resume" wait_for_exit $demo_pid 30

# After a restart the found state offers to go on from where the last upload stopped.
"$CLI" --simulate --sim-fail-at 41 --retries 0 >"$home/cli-failed.log" 2>&1
check "the CLI's failed upload left a record" test -s "$record"
"$demo" >"$home/restarted.log" 2>&1 &
demo_pid=$!
window=$(find_window $demo_pid)
sleep 3
shot "$window" "$shots/demo-found-resume.png"
check "after a restart the found state offers the resume" resume_offered "$window"
# The window scales its panel with its size: the longest story stays whole at each scale.
story="Last upload: Stopped at preset 41: the ZEPH Drum did not confirm pattern block 12. Presets 1 to 40 are stored; 41 to 100 remain."
check "at 1x the last upload's story reads back whole" reads_back "$shots/demo-found-resume.png" 1 "$story"
for scale in 1.5 2; do
    x xdotool windowsize "$window" "$(echo "400 * $scale / 1" | bc)" "$(echo "200 * $scale / 1" | bc)"
    sleep 2
    shot "$window" "$shots/demo-found-resume-${scale}x.png"
    check "at ${scale}x the last upload's story reads back whole" reads_back "$shots/demo-found-resume-${scale}x.png" "$scale" "$story"
done
close_window "$closer" "$window" $demo_pid 60
rm -f "$record"

# Closing the window in the middle of an upload asks first; keeping on, then stopping, ends the program cleanly.
"$demo" --sim-latency 20 >"$home/interrupted.log" 2>&1 &
demo_pid=$!
window=$(find_window $demo_pid)
check "demo window appears again" test -n "$window"
sleep 3
step "clicking Upload Presets, then closing the window at once"
eval "$(x xdotool getwindowgeometry --shell "$window")"
x xdotool mousemove $((X + 200)) $((Y + 124)) click 1
answer "Upload Presets" Return
sleep 1
x "$closer" "$window"
check "closing mid-upload asks, and Escape keeps uploading" answer "Close Kitrestore" Escape
sleep 1
check "still running after Escape" kill -0 $demo_pid
x "$closer" "$window"
check "asked again, Return stops and closes" answer "Close Kitrestore" Return
if wait_for_exit $demo_pid 60; then
    wait $demo_pid
    check "closing exits with status 0" test $? -eq 0
else
    check "closing exits within 60 s" false
    kill -9 $demo_pid 2>/dev/null
fi
check "the stopped upload left its record" test -s "$record"

# A port another program holds: the window says so, and connects by itself once the port is free. (No record of
# the interrupted upload above: the found state is the plain one.)
rm -f "$record"
"$demo" --sim-port-busy-for 4 >"$home/held.log" 2>&1 &
demo_pid=$!
window=$(find_window $demo_pid)
check "held port: the window says another program holds it" wait_until 10 held_text_shown "$window"
shot "$window" "$shots/demo-held.png"
check "held port: its text reads back whole" reads_back "$shots/demo-held.png" 1 \
    "ZEPH Drum is in use by another program. Close that program; Kitrestore connects by itself."
check "held port: found without a click once it is free" wait_until 30 upload_row_shown "$window"
check "held port: the text went" wait_until 5 not held_text_shown "$window"
close_window "$closer" "$window" $demo_pid 60

# A MIDI driver that never takes a message (the third one sent) does not hold the program up when it quits.
"$demo" --sim-stuck-send 3 >"$home/stuck.log" 2>&1 &
demo_pid=$!
window=$(find_window $demo_pid)
check "demo window appears with a stuck driver" test -n "$window"
sleep 1
close_window "$closer" "$window" $demo_pid 3

check "a real restore's record is as it was after the demo sessions" cmp -s "$home/real-record" "$real_record"

report app second demo resume restarted interrupted held stuck
