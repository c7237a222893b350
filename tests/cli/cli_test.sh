#!/usr/bin/env bash
# Runs kitrestore-cli against the simulated device and checks what it prints and its exit status.
#   cli_test.sh CLI VERSION [GROUP...]   (uploads, records, options, chaos, journal, signals; all when none is given)
set -u
cli="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset XDG_CONFIG_HOME
failures=0 passed=0 failed=()

# The record of the last upload and the log go to the settings folder: under a home of each group's own.
fresh_home() { # fresh_home GROUP
    export HOME="$work/home-$1"
    mkdir -p "$HOME"
    # A simulated run keeps its record apart from a real restore's.
    record="$HOME/.config/Quorvel/ZEPHDrumMendkit Trial/LastUpload.state"
    real_record="$HOME/.config/Quorvel/ZEPHDrumMendkit/LastUpload.state"
}

# A failed check, by name, with what it found.
fail() { # fail NAME WHAT-WAS-FOUND
    echo "FAIL $1: $2"
    failures=$((failures + 1))
    failed+=("$1")
}

report() { # report NAME OK OUTPUT-FILE STATUS WANTED
    if [ "$2" -eq 0 ]; then
        echo "ok   $1"
        passed=$((passed + 1))
    else
        echo "FAIL $1: status $4 (wanted $5), output:"
        sed 's/^/    /' "$3"
        failures=$((failures + 1))
        failed+=("$1")
    fi
}

expect() { # expect NAME STATUS TEXT... -- ARGS...: every TEXT line appears in the output
    local name="$1" status="$2" texts=()
    shift 2
    while [ "$1" != "--" ]; do
        texts+=("$1")
        shift
    done
    shift
    "$cli" "$@" >"$work/out" 2>&1 </dev/null
    local actual=$? ok=0
    [ "$actual" -eq "$status" ] || ok=1
    for text in "${texts[@]}"; do
        grep -qF -- "$text" "$work/out" || ok=1
    done
    report "$name" $ok "$work/out" $actual "$status"
}

# Each group is one ctest test (tests/CMakeLists.txt), with a home of its own; without a group all of them run.

# Uploads of every kind of device, and the trace's form.
uploads() {
    expect "full upload, verified" 0 "Verified: slots 1 to 100 hold the factory kits and patterns." -- --simulate --verify --trace "$work/trace.txt"
    expect "prints the found state" 0 "ZEPH Drum found" -- --simulate
    expect "a slow MIDI driver stores exactly what was asked" 0 "Verified: slots 1 to 3 hold" -- --simulate --verify --slots 1-3 --sim-slow-send 30
    expect "a device that answers modality requests ahead of its writes is restored" 0 "Verified: slots 1 to 2 hold" \
        -- --simulate --verify --slots 1-2 --sim-work 20 --sim-modality-ahead
    # A device whose ports are there but which does not answer is said within a few seconds and given up within ten.
    started=$SECONDS
    expect "a device that does not answer is said, then given up" 2 "The ZEPH Drum's ports are there, but it has not" \
        "The ZEPH Drum did not answer on its MIDI ports." -- --simulate --check --sim-refuse 14
    ok=0
    [ $((SECONDS - started)) -le 20 ] || ok=1
    report "a device that does not answer is given up within ten seconds, not a full round of probes" $ok "$work/out" \
        $ok 0
    expect "--sim-work takes milliseconds" 2 "--sim-work takes a number of milliseconds from 0 to 10000." \
        -- --simulate --sim-work slow
    stuck_remedy="the MIDI driver stopped taking messages. Unplug the ZEPH Drum, plug it in again, then resume."
    expect "a stuck MIDI driver fails honestly and names the remedy" 1 "Preset 2 failed at pattern block 12: $stuck_remedy" \
        "Stored: preset 1." -- --simulate --slots 1-3 --sim-stuck-send 26 --retries 0 --no-backup
    expect "a stuck MIDI driver before the upload names the remedy" 2 \
        "The MIDI driver stopped taking messages. Unplug the ZEPH Drum, plug it in" \
        -- --simulate --sim-stuck-send 3 --retries 0
    expect "a stuck MIDI driver is not retried: reopening cannot heal every driver" 1 \
        "Preset 1 failed at the modality request: $stuck_remedy" "No preset was stored." \
        -- --simulate --slots 1-3 --sim-stuck-send 25 --no-backup
    if grep -qF "storing it again" "$work/out"; then
        report "a stuck MIDI driver is not retried (no retry line)" 1 "$work/out" 1 1
    fi
    # The trace holds one message a line: direction, time, hex bytes; a failed upload's ends with where it failed.
    if ! head -1 "$work/trace.txt" | grep -qE '^-> +[0-9]+\.[0-9]+ F0 00 21 1A 02 02 14 F7$'; then
        fail "trace format" "$(head -1 "$work/trace.txt")"
    fi
}

# Failures, resumes and the record, and what lies in the record's place.
records() {
    # The device never answers again, so the first retry waits for it in vain and there is no second.
    expect "silent from slot 37: says where, after its retry" 1 "Upload process failed." "storing it again (1 of 2)." "Preset 37 failed at pattern block 12" \
        "Stored: presets 1 to 36." "kitrestore-cli --simulate --resume goes on from preset 37." -- --simulate --sim-fail-at 37 --trace "$work/failed.txt"
    expect "resume goes on from the record" 0 "Verified: slots 37 to 100 hold" -- --simulate --verify --resume --trace "$work/resumed.txt"
    expect "nothing to resume once it succeeded" 2 "There is no failed upload to go on from" -- --simulate --resume
    expect "without retries one ignored request fails" 1 "Preset 5 failed at pattern block 12" "kitrestore-cli --simulate --resume goes on from preset 5." -- --simulate --sim-drop-once 5 --retries 0
    # A trial never touches the record of a real restore: with one in the real folder (here a copy of the trial's),
    # a simulated upload and a simulated resume leave it as it was, and the resume goes on from the trial's own record.
    mkdir -p "$(dirname "$real_record")"
    cp "$record" "$work/real-record"
    cp "$record" "$real_record"
    expect "a trial says it keeps its record apart" 0 "stay apart from a real restore's, in" "Verified: slots 1 to 2 hold" \
        -- --simulate --verify --slots 1-2
    expect "a trial resumes from its own record" 0 "Verified: slots 5 to 100 hold" -- --simulate --verify --resume
    ok=0
    cmp -s "$work/real-record" "$real_record" || ok=1
    report "a real restore's record is as it was after a trial's upload and resume" $ok "$work/out" $ok 0
    rm -f "$real_record"
    expect "a retry heals one ignored request" 0 "Preset 5 was not confirmed at pattern block 12; storing it again (1 of 2)." "Verified: slots 1 to 100" -- --simulate --verify --sim-drop-once 5 --trace "$work/retried.txt"
    expect "retries out of range" 2 "--retries takes a number from 0 to 10." -- --simulate --retries 11
    # What lies at a settings file's path is not trusted: a device or a pipe is refused at once, not read or waited on.
    expect "a device given as the settings file is refused" 2 "is not a readable settings file" -- --show-settings /dev/zero
    rm -f "$record"
    mkfifo "$record"
    unreadable="The record of the last upload cannot be read; kitrestore-cli --simulate --from N restores from preset N."
    expect "a pipe in the record's place is said to be unreadable" 2 "$unreadable" -- --simulate --resume
    rm -f "$record"
    printf 'LastUpload\0garbage' >"$record"
    expect "a damaged record is said to be unreadable" 2 "$unreadable" -- --simulate --resume
    rm -f "$record"
    expect "no record at all is no failed upload" 2 "There is no failed upload to go on from" -- --simulate --resume
    # A trace that cannot be written all the way is said, with a status of its own; an empty one is refused.
    expect "a trace that cannot be written is said, with status 4" 4 "could not be written to /dev/full all the way" \
        -- --simulate --slots 1 --trace /dev/full
    expect "an empty trace name is refused" 2 "--trace takes a file name." -- --simulate --trace ""
    # The help and a trial's trace leave no folder of a real restore's behind: tests and trials never touch it.
    mkdir -p "$work/untouched-home"
    HOME="$work/untouched-home" "$cli" --help >/dev/null 2>&1
    HOME="$work/untouched-home" "$cli" --simulate --check --trace "$work/untouched.txt" >/dev/null 2>&1 </dev/null
    ok=0
    [ ! -e "$work/untouched-home/.config/Quorvel/ZEPHDrumMendkit" ] || ok=1
    report "the help and a trial make no real settings folder" $ok /dev/null $ok 0
    # A trace never takes the place of the program's own files, never waits on a pipe, and is written only once the
    # run is over: a run that writes nothing leaves the file as it was.
    "$cli" --simulate --slots 1-6 --sim-fail-at 4 --retries 0 >/dev/null 2>&1 </dev/null
    cp "$record" "$work/record-before"
    expect "a trace onto the upload record is refused" 2 "is one of Kitrestore's own files" "nothing was sent" \
        -- --simulate --resume --trace "$record"
    ok=0
    cmp -s "$record" "$work/record-before" || ok=1
    report "and the record is as it was" $ok "$work/out" $ok 0
    expect "a trace onto the log is refused" 2 "is one of Kitrestore's own files" \
        -- --simulate --slots 1 --trace "$(dirname "$record")/Kitrestore.log"
    expect "a trace onto the upload's lock is refused" 2 "is one of Kitrestore's own files" \
        -- --simulate --slots 1 --trace "$(dirname "$record")/LastUpload.lock"
    ln -f "$record" "$work/record-hardlink"
    expect "a trace onto a second name of the record is refused" 2 "is one of Kitrestore's own files" \
        -- --simulate --slots 1 --trace "$work/record-hardlink"
    rm -f "$work/record-hardlink"
    echo "the owner's notes" >"$work/notes.txt"
    ln -sf "$work/notes.txt" "$work/trace-link"
    expect "a link at the trace's name is not followed" 2 "is a link; name the file itself" \
        -- --simulate --slots 1 --trace "$work/trace-link"
    # A link put at the trace's path after the check, as another user could in a shared folder, takes nothing:
    # the file opened at the check gets the trace.
    mkdir -p "$work/shared"
    "$cli" --simulate --slots 1-3 --sim-latency 40 --trace "$work/shared/trace.txt" >"$work/swap.out" 2>&1 </dev/null &
    swapper=$!
    for _ in $(seq 1 100); do [ -e "$work/shared/trace.txt" ] && break; sleep 0.05; done
    mv "$work/shared/trace.txt" "$work/shared/opened.txt"
    ln -s "$work/notes.txt" "$work/shared/trace.txt"
    wait "$swapper"
    ok=0
    [ "$(cat "$work/notes.txt")" = "the owner's notes" ] && grep -q "F0 00 21 1A 02 02 28" "$work/shared/opened.txt" || ok=1
    report "a link put at the trace's path later takes nothing" $ok "$work/swap.out" $ok 0
    # A settings folder another user made (run as root, the test can make one): nothing is written there.
    if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
        mkdir -p "$work/foreign-home/.config/Quorvel/ZEPHDrumMendkit Trial"
        chown -R nobody "$work/foreign-home/.config/Quorvel"
        HOME="$work/foreign-home" "$cli" --simulate --slots 1 >"$work/foreign.out" 2>&1 </dev/null
        status=$? ok=0
        [ $status -eq 2 ] && grep -qF "belongs to another user or others may write in it" "$work/foreign.out" &&
            [ -z "$(ls -A "$work/foreign-home/.config/Quorvel/ZEPHDrumMendkit Trial")" ] || ok=1
        report "a settings folder another user made is refused, and nothing is written there" $ok \
            "$work/foreign.out" $status 2
    fi
    # One upload at a time: while another program holds the lock beside the record, nothing is read or written.
    if command -v flock >/dev/null; then
        lock="$(dirname "$record")/LastUpload.lock"
        touch "$lock"
        flock --no-fork "$lock" sleep 30 &
        holder=$!
        sleep 0.5
        cp "$record" "$work/record-before" 2>/dev/null || rm -f "$work/record-before"
        expect "an upload beside another is refused, with status 5" 5 "Another upload or restore to the ZEPH Drum" \
            -- --simulate --slots 1 --trace "$work/beside.txt"
        ok=0
        grep -q "F0 00 21 1A 02 02 28 " "$work/beside.txt" 2>/dev/null && ok=1
        if [ -e "$work/record-before" ]; then cmp -s "$record" "$work/record-before" || ok=1; else [ ! -e "$record" ] || ok=1; fi
        report "and it wrote nothing to the device or the record" $ok "$work/out" $ok 0
        kill $holder 2>/dev/null
        wait $holder 2>/dev/null
    fi
    mkfifo "$work/trace-pipe"
    expect "a trace onto a pipe is refused at once" 2 "is not a file the trace can be written to" \
        -- --simulate --slots 1 --trace "$work/trace-pipe"
    echo "an earlier trace" >"$work/kept-trace.txt"
    expect "an upload that is not agreed to leaves the trace file as it was" 2 "there is no terminal to ask on" \
        -- --simulate --sim-ask --slots 1 --trace "$work/kept-trace.txt"
    ok=0
    [ "$(cat "$work/kept-trace.txt")" = "an earlier trace" ] || ok=1
    report "the earlier trace is still there" $ok "$work/out" $ok 0
    rm -f "$record"
    # A reader that goes does not end the upload: it goes on to its end and leaves no record behind.
    rm -f "$record"
    "$cli" --simulate --slots 1-20 --sim-latency 2 2>/dev/null </dev/null | head -1 >/dev/null
    status=${PIPESTATUS[0]}
    ok=0
    [ $status -eq 0 ] && [ ! -e "$record" ] || ok=1
    report "a closed standard output does not stop the upload" $ok /dev/null $status 0

    # A record knows the ports of its upload: a resume on other ports says so and goes on only when told.
    "$cli" --simulate --in "Drum A" --out "Drum A" --slots 1-6 --sim-fail-at 4 --retries 0 >/dev/null 2>&1 </dev/null
    expect "a resume on other ports says so and writes nothing" 2 \
        'The last upload ran on "Drum A" and "Drum A"; this ZEPH Drum is on "Drum B" and "Drum B", and may be another one.' \
        "Nothing was written. Give --yes" -- --simulate --in "Drum B" --out "Drum B" --resume --verify
    expect "told, it goes on there" 0 "Verified: slots 4 to 6 hold" -- --simulate --in "Drum B" --out "Drum B" --resume --yes --verify
    # A name from outside reaches the terminal with its control characters written out: no colour, no forged line.
    forged=$'\e[31mRED\e[0m\nforged line'
    "$cli" --simulate --in "$forged" --out "$forged" --slots 1-6 --sim-fail-at 4 --retries 0 >/dev/null 2>&1 </dev/null
    expect "a port name from the record is shown escaped" 2 '"\x1b[31mRED\x1b[0m\nforged line"' \
        -- --simulate --resume
    if grep -q $'\e' "$work/out" || grep -q "^forged line" "$work/out"; then
        fail "no raw control character reaches the terminal" "$(cat -v "$work/out")"
    fi
    rm -f "$record"
    # Each retry is a "#" line in the trace.
    if ! grep -qE '^# +[0-9.]+ retry: Preset 5 was not confirmed' "$work/retried.txt"; then
        fail "the trace shows the retry" "$(grep '^#' "$work/retried.txt" | head -5)"
    fi
    # The resumed upload wrote nothing before slot 37 (25 in hexadecimal).
    if ! grep -m1 -E '^-> +[0-9.]+ F0 00 21 1A 02 02 28 ' "$work/resumed.txt" | grep -qF "28 03 25 6C"; then
        fail "the resumed upload starts at slot 37" "$(grep -m1 -E ' 28 ' "$work/resumed.txt")"
    fi
    if ! grep -qE '^# +[0-9.]+ upload failed at preset 37, pattern block 12$' "$work/failed.txt"; then
        fail "the trace says where the upload failed" "$(grep '^#' "$work/failed.txt" | head -5)"
    fi

    # The kits about to be replaced are kept first; --restore-kits writes the latest kept ones back, and a kept file
    # that is not whole writes nothing.
    expect "the kits about to be replaced are kept, and where is said" 0 "Reading the kits of slots 1 to 3 to keep them" \
        "The kits are kept in" "3 kits read back from the ZEPH Drum match." -- --simulate --slots 1-3
    kept=$(sed -n 's/^  \(.*\.zephkits\)$/\1/p' "$work/out")
    # Earlier runs of this group kept every slot of their own fresh simulated device: each slot's latest comes back.
    expect "the latest kept kit of each slot is written back and read back" 0 \
        "The kits to write back are the latest kept of each slot" "$kept" "    (slots 1 to 3)" \
        "100 kits read back from the ZEPH Drum match." \
        -- --simulate --restore-kits --no-backup
    expect "a kept file named is written back" 0 "3 kits read back from the ZEPH Drum match." \
        -- --simulate --restore-kits "$kept" --no-backup
    "$cli" --simulate --restore-kits "$kept" --no-backup --no-read-back --trace "$work/no-read-back.txt" \
        >"$work/out" 2>&1 </dev/null
    status=$? ok=0
    # After the last kit write (28 00), no kit is read (37 00 00), and nothing says kits were read back.
    [ $status -eq 0 ] && ! grep -q "read back" "$work/out" &&
        ! sed -n '/^-> .* 02 02 28 00 /,$p' "$work/no-read-back.txt" | grep -qE '^-> .* 02 02 37 00 00' || ok=1
    report "--restore-kits --no-read-back reads nothing back" $ok "$work/out" $status 0
    expect "--no-backup keeps nothing" 0 "Upload process finished successfully." -- --simulate --slots 4 --no-backup
    if grep -qF "kept in" "$work/out"; then
        fail "--no-backup keeps nothing" "$(cat "$work/out")"
    fi
    head -c 300 "$kept" >"$work/cut.zephkits"
    expect "a cut-off kept file writes nothing" 2 "is damaged or cut short" "Nothing was written." \
        -- --simulate --restore-kits "$work/cut.zephkits"
    mkfifo "$work/kits-pipe"
    expect "a pipe given as the kept file writes nothing" 2 "is not a file" "Nothing was written." \
        -- --simulate --restore-kits "$work/kits-pipe"
    # A file name with a terminal's escapes and a line break in it: written out, never sent to the terminal.
    hostile="$work/kits$(printf '\033]0;PWNED\007\033[2J\nFORGED LINE')"
    for args in "--restore-kits" "--show-settings" "--trace"; do
        "$cli" --simulate --slots 1 $args "$hostile" >"$work/hostile.out" 2>&1 </dev/null
        ok=0
        if grep -q "$(printf '\033')" "$work/hostile.out" || grep -q "^FORGED LINE" "$work/hostile.out"; then ok=1; fi
        report "$args: a file name's escapes are written out" $ok "$work/hostile.out" $ok 0
    done
    # The file is read before the drum machine is looked for: with no device at all, the file's problem is said.
    expect "a kept file that is not there is said before any port is looked for" 2 \
        "There is no file of kept kits at /nonexistent/kits.zephkits." "Nothing was written." \
        -- --restore-kits /nonexistent/kits.zephkits --in "No Such Port" --out "No Such Port"
    expect "--restore-kits chooses the slots itself" 2 "does not go with --from, --slots or --resume" \
        -- --simulate --restore-kits --slots 1
}

# Options, help, output streams, progress and the question on a terminal.
options() {
    expect "modality refused" 1 "Check connection with ZEPH Drum and try again." \
        "Preset 1 failed at the modality request" "No preset was stored." -- --simulate --sim-refuse 11
    expect "resumes from a preset" 0 "Verified: slots 98 to 100 hold" -- --simulate --verify --from 98
    expect "restores chosen slots" 0 "Verified: slots 1 to 3, 37 hold" -- --simulate --verify --slots 37,1-3
    expect "slot list out of range" 2 "--slots takes preset numbers from 1 to 100" -- --simulate --slots 0-5
    expect "reversed range" 2 "--slots 9-3: a range runs upward, such as 2-5." -- --simulate --slots 9-3
    expect "from and slots together" 2 "Give one of --from, --slots and --resume, once." -- --simulate --from 3 --slots 5
    expect "check writes nothing" 0 "ZEPH Drum found" "Current kit:" "Sequencer:" "Nothing was written to the device." -- --simulate --check
    expect "ports held by another program: which one, and what to do" 2 "waiting for it to be free" \
        "The MIDI input \"ZEPH Drum\" is there but could not be opened; another program may" \
        "Close the program that holds it" "then run kitrestore-cli again." -- --simulate --sim-port-busy
    expect "ports held for a while: it waits, then uploads" 0 "waiting for it to be free" "Verified: slots 1 to 2 hold" \
        -- --simulate --sim-port-busy-for 3 --slots 1-2 --verify --yes
    # The simulated device takes the input's name, so another input name leaves its output missing.
    cases=(
        "--out|No Such Port|No MIDI output named \"No Such Port\" was found."
        "--in|Other Drum|No MIDI output named \"ZEPH Drum\" was found."
    )
    for case in "${cases[@]}"; do
        IFS='|' read -r option port text <<<"$case"
        expect "the missing port is named with its direction ($option $port)" 2 "$text" "--list-ports" \
            -- --simulate "$option" "$port" --check
    done
    expect "an owner's device without a terminal is not overwritten" 2 "there is no terminal to ask on" "--yes" \
        -- --simulate --sim-ask
    expect "unknown option" 2 "Unknown option --bogus." -- --bogus
    expect "bad number" 2 "--sim-fail-at takes a preset number from 1 to 100." -- --simulate --sim-fail-at 0
    expect "simulator options need --simulate" 2 "work only with --simulate" -- --verify
    for option in "--sim-slow-send 5" "--sim-stuck-send 3" "--sim-port-busy-for 2" "--sim-port-busy" "--sim-active-sensing"; do
        # shellcheck disable=SC2086 # the option and its value are two words
        expect "$option needs --simulate" 2 "work only with --simulate" -- $option
    done
    expect "a trace that cannot be written stops it before anything is sent" 2 "cannot be written" "nothing was sent" \
        -- --simulate --yes --trace "$work/no such folder/t.txt"
    # The hints are wrapped at the terminal's width (COLUMNS here), between words; a path stands whole on a line of
    # its own.
    COLUMNS=50 "$cli" --simulate --sim-ask --slots 5 >"$work/out" 2>&1 </dev/null
    ok=0
    grep -qF "there is no terminal" "$work/out" || ok=1
    if awk 'length($0) > 50 && $0 !~ /^  / && index($0, " ") > 0' "$work/out" | grep -q .; then
        ok=1
    fi
    report "hints wrap at the terminal's width" $ok "$work/out" $ok 0
    expect "help says where the files are, the trial's too" 0 "Files: the settings (Settings.xml), the log" \
        "$HOME/.config/Quorvel/ZEPHDrumMendkit;" -- --help
    expect "help puts the options for trying without hardware last" 0 "Trying it without a drum machine:" -- --help
    expect "help" 0 "Exit status: 0 when every chosen preset was stored" "every fault it can show may occur" \
        "you answered" "--yes, -y" "--help, -h" "--name=VALUE" -- --help
    if awk 'length > 80' "$work/out" | grep -q .; then
        report "help lines fit 80 columns" 1 "$work/out" 0 0
    fi
    expect "hints fit 80 columns" 2 "--list-ports" -- --simulate --out "No Such Port"
    if awk 'length > 80' "$work/out" | grep -q .; then
        report "hint lines fit 80 columns" 1 "$work/out" 0 0
    fi

    # Options as GNU programs take them, and what does not combine refused rather than ignored.
    expect "--name=value works as --name value" 0 "Verified: slot 5 holds the factory kit and pattern." \
        -- --simulate --verify --slots=5 --retries=1
    expect "a switch takes no value" 2 "--verify takes no value." -- --simulate --verify=yes
    combination_cases=(
        "--slots 5|--slots"
        "--from 90|--from"
        "--resume|--resume"
        "--retries 1|--retries"
        "--verify|--verify"
    )
    for case in "${combination_cases[@]}"; do
        IFS='|' read -r given named <<<"$case"
        # shellcheck disable=SC2086 # the option and its value are two words
        expect "--check refuses $given" 2 "--check only looks at the device and does not go with $named." \
            -- --simulate --check $given
    done

    # Results and progress go to standard output, errors and failures to standard error.
    "$cli" --simulate --slots 1-2 --sim-fail-at 2 --retries 0 >"$work/out" 2>"$work/err" </dev/null
    ok=0
    grep -qF "Uploading: 50%" "$work/out" && grep -qF "Preset 2 failed at" "$work/err" && ! grep -qF "failed" "$work/out" || ok=1
    report "a failure goes to standard error, progress to standard output" $ok "$work/err" 1 1

    # Progress moves with each stored preset, however few were chosen.
    expect "progress for three presets" 0 "Uploading: 0%" "Uploading: 33%" "Uploading: 67%" "Uploading: 100%" \
        -- --simulate --slots 1-3
    expect "version" 0 "kitrestore-cli $version" -- --version
    expect "lists ports" 0 "ZEPH Drum" -- --simulate --list-ports
    if [ -e /dev/snd/seq ]; then
        expect "lists the system's ports" 0 "MIDI inputs:" -- --list-ports
    else
        expect "says once why the system has no ports" 0 "the ALSA sequencer (/dev/snd/seq) is missing" "(none)" -- --list-ports
        if grep -q "ALSA lib" "$work/out"; then
            report "no ALSA library errors" 1 "$work/out" 0 0
        fi
    fi

    # On a terminal the question is asked once the device has been found, and anything but yes writes nothing.
    if command -v script >/dev/null; then
        echo n | script -qec "'$cli' --simulate --sim-ask --slots 5" /dev/null >"$work/out" 2>&1
        status=$?
        ok=1
        [ $status -eq 2 ] && grep -qF "This replaces kit and pattern 5 on the ZEPH Drum." "$work/out" &&
            [ -z "$(tr -d '\r' <"$work/out" | awk 'length > 80')" ] &&
            grep -qF "Nothing was written." "$work/out" &&
            [ "$(grep -nF "ZEPH Drum found" "$work/out" | cut -d: -f1)" -lt "$(grep -nF "Continue?" "$work/out" | cut -d: -f1)" ] &&
            ok=0
        report "asks on a terminal once the device is found, within 80 columns, and takes no for an answer" $ok \
            "$work/out" $status 2

        script -qec "'$cli' --simulate --sim-ask --out 'No Such Port'" /dev/null </dev/null >"$work/out" 2>&1
        status=$?
        ok=1
        [ $status -eq 2 ] && grep -qF "No MIDI output named" "$work/out" && ! grep -qF "Continue?" "$work/out" && ok=0
        report "a missing device is said before anything is asked" $ok "$work/out" $status 2
    fi
}

# The chaos device's seeds, and what its traces hold.
chaos() {
    expect "chaos seed out of range" 2 "--sim-chaos takes a seed" -- --simulate --sim-chaos 99999999999999
    expect "a calm chaos seed lets the upload through" 0 "Verified: slots 1 to 100" -- --simulate --verify --sim-chaos 1 --trace "$work/calm.txt"
    expect "a dropping chaos seed fails honestly" 1 "Upload process failed." -- --simulate --verify --sim-chaos 3 --retries 0 --trace "$work/chaos.txt"
    # Chaos traces hold the simulated device's own record after the program's: the seed, and each fault where it happened.
    if ! sed -n '/^# the simulated device/,$p' "$work/calm.txt" | sed -n 2p | grep -qE '^# +[0-9]+\.[0-9]+ chaos seed 1$'; then
        fail "chaos trace starts with its seed" "$(grep -m1 'chaos' "$work/calm.txt")"
    fi
    if ! grep -qE '^# +[0-9]+\.[0-9]+ reply dropped, request 28$' "$work/chaos.txt"; then
        fail "chaos trace names the dropped reply" "$(grep '^#' "$work/chaos.txt" | head -5)"
    fi
}

# The record as a journal across uploads, and a record that cannot be written.
journal() {
    # The record is a journal of what is still to store: a later failure elsewhere adds to it, and one --resume stores
    # everything that is left.
    rm -f "$record"
    "$cli" --simulate --sim-fail-at 41 --retries 0 >/dev/null 2>&1 </dev/null
    expect "a failure elsewhere adds to the record" 1 "kitrestore-cli --simulate --resume goes on from preset 5." \
        -- --simulate --slots 5 --sim-fail-at 5 --retries 0
    expect "one resume stores what both left" 0 "Presets 1 to 4, 6 to 40 are stored; 5, 41 to 100 remain." \
        "Verified: slots 5, 41 to 100 hold" -- --simulate --resume --verify
    expect "nothing is left after it" 2 "There is no failed upload to go on from" -- --simulate --resume
    # A record that cannot be written is said, and no line promises a resume.
    mkdir -p "$work/blocked"
    : >"$work/blocked/.config"
    HOME="$work/blocked" "$cli" --simulate --sim-fail-at 3 --retries 0 >"$work/out" 2>&1 </dev/null
    status=$?
    ok=0
    [ $status -eq 1 ] && grep -qF "could not be written to the settings folder" "$work/out" &&
        ! grep -qF -- "--resume goes on" "$work/out" || ok=1
    # Said before the first message, with the folder and the way on.
    warned=$(grep -nF "The settings folder " "$work/out" | head -1 | cut -d: -f1)
    started=$(grep -nF "Uploading: 0%" "$work/out" | cut -d: -f1)
    joined=$(tr '\n' ' ' <"$work/out")
    [ -n "$warned" ] && [ -n "$started" ] && [ "$warned" -lt "$started" ] &&
        grep -qF "$work/blocked/.config/Quorvel/ZEPHDrumMendkit Trial cannot be written" <<<"$joined" &&
        grep -qF -- "--from N restores from preset N." <<<"$joined" || ok=1
    report "a record that cannot be written is said before the upload, with no promise of --resume" $ok "$work/out" $status 1
}

# Stopped by a signal mid-upload, then resumed.
signals() {
    # Interrupted mid-upload over a DIN-rate link (SIGINT as Ctrl-C sends it, SIGTERM as a service manager does, and
    # SIGKILL, which nothing can catch), then resumed: the resume stores exactly what the record says remains.
    under_way() { # under_way FILE: the output says a tenth of the upload is stored
        local deadline=$((SECONDS + 60))
        until grep -qF "Uploading: 10%" "$1"; do
            [ $SECONDS -lt $deadline ] || return 1
            sleep 0.05
        done
    }
    for signal in INT TERM KILL; do
        rm -f "$record"
        # Each run its own output: a line left from an earlier run must not be taken for this one's.
        stopped_out="$work/stopped-$signal.out"
        "$cli" --simulate --sim-wire-rate 3125 --yes --trace "$work/stopped.txt" >"$stopped_out" 2>&1 </dev/null &
        pid=$!
        under_way "$stopped_out"
        kill -s "$signal" $pid
        wait $pid
        status=$?
        case $signal in INT) wanted=130 ;; TERM) wanted=143 ;; KILL) wanted=137 ;; esac
        ok=0
        [ $status -eq $wanted ] || ok=1
        if [ $signal != KILL ]; then
            grep -qE '^Stopped at preset [0-9]+\. kitrestore-cli --simulate --resume goes on from there\.$' "$stopped_out" || ok=1
            grep -qE '^# +[0-9.]+ upload stopped at preset' "$work/stopped.txt" || ok=1
        fi
        report "SIG$signal mid-upload stops with $wanted and keeps the record" $ok "$stopped_out" $status $wanted
        "$cli" --simulate --resume --verify --trace "$work/resumed-$signal.txt" >"$work/out" 2>&1 </dev/null
        status=$?
        first=$(grep -oE '[0-9]+ to 100 remain' "$work/out" | head -1 | cut -d' ' -f1)
        written=$(grep -m1 -E '^-> +[0-9.]+ F0 00 21 1A 02 02 28 03 ' "$work/resumed-$signal.txt" | awk '{print $11}')
        ok=0
        [ $status -eq 0 ] && [ -n "$first" ] && [ "$written" = "$(printf '%02X' "${first:-0}")" ] || ok=1
        [ $signal = KILL ] && ! grep -qF "The upload was cut short" "$work/out" && ok=1
        # Killed, it wrote no line of its own: the start after it tells the log, once.
        [ $signal = KILL ] && [ "$(grep -c "upload cut off" "$(dirname "$record")/Kitrestore.log")" != 1 ] && ok=1
        [ $signal = INT ] && ! grep -qE "^The last upload: Stopped at preset [0-9]+ by Ctrl-C\." "$work/out" && ok=1
        [ $signal = TERM ] && ! grep -qE "^The last upload: Stopped at preset [0-9]+ by a termination signal\." \
            "$work/out" && ok=1
        report "after SIG$signal the resume says how it stopped and stores exactly what remained (from $first)" \
            $ok "$work/out" $status 0
    done

    # timeout(1) and a kill of a process group send SIGTERM twice within milliseconds: one request to stop, not two.
    rm -f "$record"
    stopped_out="$work/stopped-twice.out"
    "$cli" --simulate --sim-wire-rate 3125 --yes >"$stopped_out" 2>&1 </dev/null &
    pid=$!
    under_way "$stopped_out"
    kill -TERM $pid && sleep 0.005 && kill -TERM $pid
    wait $pid
    status=$?
    ok=0
    [ $status -eq 143 ] || ok=1
    grep -qE '^Stopped at preset [0-9]+\. kitrestore-cli --simulate --resume goes on from there\.$' "$stopped_out" || ok=1
    report "two SIGTERMs 5 ms apart stop the upload once, with its last words" $ok "$stopped_out" $status 143
}

groups=("${@:3}")
[ ${#groups[@]} -gt 0 ] || groups=(uploads records options chaos journal signals)
for group in "${groups[@]}"; do
    # A misspelt group would otherwise run nothing and pass.
    if ! declare -F "$group" >/dev/null; then
        fail "group $group" "there is no such group"
        continue
    fi
    fresh_home "$group"
    "$group"
done

echo "$passed checks passed, $failures failed"
# The last lines name what failed, where ctest's summary meets them first.
for name in "${failed[@]}"; do
    echo "failed: $name"
done
[ "$failures" -eq 0 ]
