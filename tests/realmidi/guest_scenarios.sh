# Sourced by the guest's scenarios.sh: one function a scenario, each ending in one row of the table.

scenario_list() {
    run_cli list "$CLI" --list-ports
    row "list: the gadget's ports are listed" $status $seconds \
        "$(verdict test $status -eq 0 -a -n "$(grep "ZEPH Drum MIDI 1" "$work/list.out")")"
}

scenario_check() {
    start_sim check
    run_cli check "$CLI" --check
    stop_sim
    row "check: found by the default name" $status $seconds \
        "$(verdict test $status -eq 0 -a -n "$(grep "^ZEPH Drum found" "$work/check.out")")"
}

scenario_silent() {
    # The ports are there (the gadget), nothing answers: what it waits for within 2 s, the end within 10 s.
    run_cli silent "$CLI" --check
    row "silent device: said, then given up" $status $seconds \
        "$(verdict test $status -ne 0 -a -n "$(grep "has not answered yet" "$work/silent.out")" \
            -a "${seconds%.*}" -lt 12)"
}

scenario_upload() {
    start_sim upload
    run_cli upload "$CLI" --yes
    stop_sim
    local held
    held=$(factory_slots "$work/upload.report")
    row "full upload, checked by the device's slots" $status $seconds \
        "$(verdict test $status -eq 0 -a "$held" = "1-100" \
            -a -n "$(grep "^100 kits read back from the ZEPH Drum match.$" "$work/upload.out")")" \
        "factory presets in $held"
    usb_seconds=$seconds
}

scenario_readback() {
    # A kit acknowledged and not stored: the read-back fails its preset, --resume stores and reads it again.
    start_sim kitlost --kit-not-stored 37 --notice-after-selection
    run_cli kitlost "$CLI" --slots 36-38 --yes
    stop_sim
    local first=$status firstSeconds=$seconds
    row "kit 37 acknowledged, not stored: fails at it" $first $firstSeconds \
        "$(verdict test $first -eq 1 \
            -a -n "$(grep "Preset 37's kit on the ZEPH Drum is not the one written." "$work/kitlost.out")")"
    start_sim kitback
    run_cli kitback "$CLI" --resume --yes
    stop_sim
    row "--resume stores kit 37 and reads it back" $status $seconds \
        "$(verdict test $status -eq 0 -a "$(factory_slots "$work/kitback.report")" = "37" \
            -a -n "$(grep "^1 kit read back from the ZEPH Drum matches.$" "$work/kitback.out")")"
    # A memory protect: every kit acknowledged, none stored; the first preset fails and none counts stored.
    start_sim protect --memory-protect
    run_cli protect "$CLI" --slots 1-10 --yes
    stop_sim
    row "a memory protect: fails at preset 1, nothing counted stored" $status $seconds \
        "$(verdict test $status -eq 1 \
            -a -n "$(grep "^Preset 1's kit on the ZEPH Drum is not the one written." "$work/protect.out")" \
            -a -n "$(grep "^No preset was stored.$" "$work/protect.out")")"
    # A drum that plays a selected kit 50 ms after naming it: the kits are kept right and read back.
    start_sim slowload --kit-load 50
    run_cli slowload "$CLI" --slots 1-10 --yes
    stop_sim
    row "kits loaded 50 ms after their selection: kept and read back" $status $seconds \
        "$(verdict test $status -eq 0 -a -n "$(grep "^The kits are kept in" "$work/slowload.out")" \
            -a -n "$(grep "^10 kits read back from the ZEPH Drum match.$" "$work/slowload.out")")"
}

scenario_backup() {
    # The kits about to be replaced are kept over the real stack; --restore-kits writes them back and reads them back.
    start_sim keep
    run_cli keep "$CLI" --slots 36-38 --yes
    stop_sim
    local kept
    kept=$(sed -n 's/^  \(.*\.zephkits\)$/\1/p' "$work/keep.out")
    row "kits of slots 36-38 kept before the upload" $status $seconds \
        "$(verdict test $status -eq 0 -a -n "$kept" -a -f "$kept" \
            -a -n "$(grep "^3 kits read back from the ZEPH Drum match.$" "$work/keep.out")")"
    start_sim restore --notice-after-selection
    run_cli restore "$CLI" --restore-kits "$kept" --no-backup --yes
    stop_sim
    row "--restore-kits writes the kept kits back and reads them back" $status $seconds \
        "$(verdict test $status -eq 0 -a "$(factory_slots "$work/restore.report")" = "" \
            -a -n "$(grep "^3 kits read back from the ZEPH Drum match.$" "$work/restore.out")")"
    start_sim noselect --ignore-selection
    run_cli noselect "$CLI" --slots 5 --yes
    stop_sim
    row "a device that ignores selection: kits not kept, said" $status $seconds \
        "$(verdict test $status -eq 0 \
            -a -n "$(grep "did not show its kits when asked, so it cannot be kept." "$work/noselect.out")")"
}

scenario_inprocess() {
    # The same upload to the simulated device on in-process ports, in this guest: the real stack's cost beside it.
    run_cli inprocess "$CLI" --simulate --yes --verify
    row "full upload on in-process ports (the same guest)" $status $seconds "$(verdict test $status -eq 0)" \
        "USB-MIDI / in-process: $(echo "scale=2; $usb_seconds / $seconds" | bc)"
}

scenario_slots() {
    start_sim slots
    run_cli slots "$CLI" --slots 5-9 --yes
    stop_sim
    local held
    held=$(factory_slots "$work/slots.report")
    row "--slots 5-9" $status $seconds "$(verdict test $status -eq 0 -a "$held" = "5-9")" "factory presets in $held"
}

scenario_resume() {
    # Silent from slot 5: an honest failure; then a resume to a fresh device stores exactly 5 to 100.
    start_sim silence --fail-at 5
    run_cli silence "$CLI" --yes
    stop_sim
    local first=$status firstSeconds=$seconds before after
    before=$(factory_slots "$work/silence.report")
    start_sim resume
    run_cli resume "$CLI" --resume --yes
    stop_sim
    after=$(factory_slots "$work/resume.report")
    row "device silent from slot 5: fails" $first $firstSeconds \
        "$(verdict test $first -eq 1 -a "$before" = "1-4" -a -n "$(grep "Preset 5 failed" "$work/silence.out")")" \
        "factory presets in $before"
    row "--resume after the silence" $status $seconds "$(verdict test $status -eq 0 -a "$after" = "5-100")" \
        "factory presets in $after"
}

scenario_doubled() {
    start_sim doubled --double 0.3
    run_cli doubled "$CLI" --yes
    stop_sim
    local held
    held=$(factory_slots "$work/doubled.report")
    row "answers sent twice (3 in 10)" $status $seconds "$(verdict test $status -eq 0 -a "$held" = "1-100")" \
        "factory presets in $held"
}

# pulled NAME SECONDS: an upload at a DIN cable's pace with the cable pulled at 20 % for that long.
pulled() {
    local name="$1" away="$2"
    start_sim "$name" --wire-rate 3125
    ( until_printed "$work/$name.out" "Uploading: 2[0-9]%" 120 && pull_out && sleep "$away" && plug_in ) &
    local puller=$!
    run_cli "$name" "$CLI" --yes
    wait $puller
}

scenario_pulled5() {
    pulled pulled5 5
    stop_sim
    local held
    held=$(factory_slots "$work/pulled5.report")
    row "cable pulled for 5 s: the same run completes" $status $seconds \
        "$(verdict test $status -eq 0 -a "$held" = "1-100")" "factory presets in $held"
}

scenario_pulled30() {
    pulled pulled30 30
    stop_sim
    local first=$status firstSeconds=$seconds before after gone
    before=$(factory_slots "$work/pulled30.report")
    gone=$(grep -o "MIDI ports went away at preset [0-9]*" "$work/pulled30.out" | grep -o "[0-9]*$")
    row "cable pulled for 30 s: fails, saying so" $first $firstSeconds \
        "$(verdict test $first -eq 1 -a -n "$gone")" "ports gone at preset ${gone:-?}; factory presets in $before"
    start_sim pulled30resume
    run_cli pulled30resume "$CLI" --resume --yes
    stop_sim
    after=$(factory_slots "$work/pulled30resume.report")
    row "--resume after the cable came back" $status $seconds \
        "$(verdict test $status -eq 0 -a "$(continues "$before" "$after")" = yes)" "factory presets in $after"
}

# interrupted NAME SIGNAL EXPECTED-STATUS WORDS: the upload stopped by a signal at 10 %, then resumed.
interrupted() {
    local name="$1" signal="$2" expected="$3" words="$4"
    start_sim "$name"
    local started
    started=$(date +%s.%N)
    "$CLI" --yes >"$work/$name.out" 2>&1 </dev/null &
    local cli=$!
    until_printed "$work/$name.out" "Uploading: [1-9][0-9]%" 60
    kill -"$signal" $cli
    wait $cli
    status=$?
    seconds=$(printf '%.1f' "$(echo "$(date +%s.%N) - $started" | bc)")
    stop_sim
    local before after
    before=$(factory_slots "$work/$name.report")
    row "$signal mid-upload" $status $seconds "$(verdict test $status -eq "$expected")" "factory presets in $before"
    start_sim "${name}resume"
    run_cli "${name}resume" "$CLI" --resume --yes
    stop_sim
    after=$(factory_slots "$work/${name}resume.report")
    row "--resume after $signal" $status $seconds \
        "$(verdict test $status -eq 0 -a -n "$(grep "$words" "$work/${name}resume.out")" \
            -a "$(continues "$before" "$after")" = yes)" "factory presets in $after"
}

# continues BEFORE AFTER -> yes when AFTER ("k-100") goes on where BEFORE ("1-m") ended: from m + 1, or from m when
# preset m's last answers came after the stop (stored, but not confirmed, so stored again).
continues() {
    local last=${1##*-} first=${2%-*}
    [ -z "$1" ] && last=0
    if [ "${2##*-}" = 100 ] && { [ "$first" = $((last + 1)) ] || [ "$first" = "$last" ]; } &&
        { [ -z "$1" ] || [ "${1%-*}" = 1 ]; }; then
        echo yes
    fi
}

scenario_interrupt() { interrupted interrupt INT 130 "by Ctrl-C"; }
scenario_terminate() { interrupted terminate TERM 143 "by a termination signal"; }

# cpu_percent PID SECONDS -> the share of one core the process used over that time.
cpu_percent() {
    local before after ticks
    before=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    sleep "$2"
    after=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    ticks=$(getconf CLK_TCK)
    echo "scale=1; 100 * ($after - $before) / ($ticks * $2)" | bc
}

scenario_window() {
    # The window on the ALSA card: found, one click, the upload to success, idle, close.
    home="$work/window-home"
    mkdir -p "$home"
    start_sim window
    "$APP" >"$work/window.app.log" 2>&1 &
    local app=$! window found=no ended=no idle started
    window=$(find_window $app)
    if [ -n "$window" ] && wait_until 60 upload_row_shown "$window"; then
        found=yes
        shot "$window" "$work/window-found.png"
        eval "$(x xdotool getwindowgeometry --shell "$window")"
        started=$(date +%s.%N)
        x xdotool mousemove $((X + 200)) $((Y + 124)) click 1
        answer "Upload Presets" Return
        sleep 1
        upload_ended "$window" && ended=yes
        seconds=$(printf '%.1f' "$(echo "$(date +%s.%N) - $started" | bc)")
        shot "$window" "$work/window-done.png"
        idle=$(cpu_percent $app 10)
        x "$CLOSER" "$window"
    fi
    wait_for_exit $app 30 || kill -9 $app
    wait $app
    status=$?
    stop_sim
    local held
    held=$(factory_slots "$work/window.report")
    row "window: found, click, success, close" $status "${seconds:--}" \
        "$(verdict test $found = yes -a $ended = yes -a $status -eq 0 -a "$held" = "1-100")" \
        "found $found, factory presets in $held; idle $idle % of a core on the ALSA card"
}

scenario_silentclock() {
    # The same window with the sound card gone: its own silent clock paces the link.
    home="$work/silentclock-home"
    mkdir -p "$home"
    rmmod snd_dummy
    start_sim silentclock
    "$APP" >"$work/silentclock.app.log" 2>&1 &
    local app=$! window idle=-
    window=$(find_window $app)
    if [ -n "$window" ] && wait_until 60 upload_row_shown "$window"; then
        sleep 2
        idle=$(cpu_percent $app 10)
        x "$CLOSER" "$window"
    fi
    wait_for_exit $app 30 || kill -9 $app
    wait $app
    status=$?
    stop_sim
    row "window idle on the silent clock" $status - "$(verdict test "$idle" != - -a $status -eq 0)" \
        "idle $idle % of a core"
}

# answers_in TRACE -> the messages from the device that a trace holds: in the program's trace its "<-" lines, in
# the simulated device's its own.
answers_in() { grep -c '^<-' "$1"; }

# ours_or_wines STATUS WANTED [TEST...]: the status is the program's own, or Wine's crash as the process ends
# (SIGSEGV, 139), which Wine's MIDI driver shows now and then after the program's work is done (see the README);
# the rest of the test holds either way.
ours_or_wines() {
    local status="$1" wanted="$2"
    shift 2
    { [ "$status" -eq "$wanted" ] || [ "$status" -eq 139 ]; } && test 1 "$@"
}
# wine_crash_note STATUS [SEPARATOR]: what a row adds when Wine crashed as the process ended, after SEPARATOR.
wine_crash_note() { [ "$1" -eq 139 ] && echo "${2:-}Wine crashed as the process ended"; }

scenario_wine() {
    export WINEPREFIX="$WINEPREFIX_TEMPLATE" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # Wine maps a program's image from its file, which fails on the 9p share: the programs run from the tmpfs.
    # (Files written in the guest live in its tmpfs, under the overlay.)
    rm -rf /tmp/kitrestore-guest-windows && mkdir -p /tmp/kitrestore-guest-windows
    cp "$WINBIN"/*.exe /tmp/kitrestore-guest-windows/
    local exe=/tmp/kitrestore-guest-windows/kitrestore-cli.exe
    run_cli wineversion wine "$exe" --version
    row "Wine: --version (no MIDI)" $status $seconds "$(verdict test $status -eq 0)"
    run_cli winelist wine "$exe" --list-ports
    row "Wine: list" $status $seconds \
        "$(verdict ours_or_wines $status 0 -a -n "$(grep "ZEPH Drum - ZEPH Drum MIDI 1" "$work/winelist.out")")" \
        "$(wine_crash_note $status)"
    start_sim winecheck
    run_cli winecheck wine "$exe" --check
    stop_sim
    row "Wine: check by the default name" $status $seconds \
        "$(verdict ours_or_wines $status 0 -a -n "$(grep "^ZEPH Drum found" "$work/winecheck.out")")" \
        "$(wine_crash_note $status)"
    local run held sent taken
    for run in 1 2 3; do
        start_sim wineupload$run
        run_cli wineupload$run wine "$exe" --yes --trace "Z:$work/wineupload$run.trace"
        stop_sim
        held=$(factory_slots "$work/wineupload$run.report")
        sent=$(answers_in "$work/wineupload$run.simtrace")
        taken=$(answers_in "$work/wineupload$run.trace")
        row "Wine: full upload, run $run" $status $seconds \
            "$(verdict ours_or_wines $status 0 -a "$held" = "1-100" -a "$sent" = "$taken" \
                -a -n "$(grep "finished successfully" "$work/wineupload$run.out")")" \
            "factory presets in $held; answers sent $sent, in the program's trace $taken$(wine_crash_note $status "; ")"
    done
    start_sim winekits --notice-after-selection
    run_cli winekits wine "$exe" --slots 36-38 --yes
    stop_sim
    row "Wine: kits kept first, read back after" $status $seconds \
        "$(verdict ours_or_wines $status 0 -a -n "$(grep "^The kits are kept in" "$work/winekits.out")" \
            -a -n "$(grep "^3 kits read back from the ZEPH Drum match." "$work/winekits.out")")" \
        "$(wine_crash_note $status)"
    # Every upload before kept the kits of a fresh simulated device, none of them factory kits: each slot's latest.
    start_sim winerestore
    run_cli winerestore wine "$exe" --restore-kits --no-backup --yes
    stop_sim
    row "Wine: --restore-kits writes the latest kept kit of each slot back" $status $seconds \
        "$(verdict ours_or_wines $status 0 -a -n "$(grep "^100 kits read back from the ZEPH Drum match." "$work/winerestore.out")")" \
        "$(wine_crash_note $status)"
    start_sim wineprotect --memory-protect
    run_cli wineprotect wine "$exe" --slots 1-10 --yes
    stop_sim
    row "Wine: a memory protect fails at preset 1" $status $seconds \
        "$(verdict ours_or_wines $status 1 \
            -a -n "$(grep "^Preset 1's kit on the ZEPH Drum is not the one written." "$work/wineprotect.out")")" \
        "$(wine_crash_note $status)"
    start_sim wineslowload --kit-load 50
    run_cli wineslowload wine "$exe" --slots 1-10 --yes
    stop_sim
    row "Wine: kits loaded 50 ms after their selection, read back" $status $seconds \
        "$(verdict ours_or_wines $status 0 -a -n "$(grep "^10 kits read back from the ZEPH Drum match." "$work/wineslowload.out")")" \
        "$(wine_crash_note $status)"
    start_sim winefail --fail-at 5
    run_cli winefail wine "$exe" --yes --retries 0
    stop_sim
    row "Wine: device silent from slot 5: status 1" $status $seconds \
        "$(verdict ours_or_wines $status 1 -a -n "$(grep "Preset 5 failed" "$work/winefail.out")")" \
        "$(wine_crash_note $status)"
    wineserver -k 2>/dev/null
}
