#!/usr/bin/env bash
# Runs kitrestore-cli against the simulated device and checks what it prints and its exit status.
set -u
cli="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

expect() { # expect NAME STATUS TEXT -- ARGS...
    local name="$1" status="$2" text="$3"
    shift 4
    "$cli" "$@" >"$work/out" 2>&1 </dev/null
    local actual=$?
    if [ "$actual" -ne "$status" ] || ! grep -qF -- "$text" "$work/out"; then
        echo "FAIL $name: status $actual (wanted $status), output:"
        sed 's/^/    /' "$work/out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

expect "full upload, verified" 0 "Verified: slots 1 to 100 hold the factory kits and patterns." -- --simulate --verify --trace "$work/trace.txt"
expect "prints the found state" 0 "ZEPH Drum found" -- --simulate
expect "silent from slot 37" 1 "Upload process failed." -- --simulate --sim-fail-at 37
expect "modality refused" 1 "Check connection with ZEPH Drum and try again." -- --simulate --sim-refuse 11
expect "ports of another name" 2 "No MIDI ports named \"Other Drum\" were found." -- --simulate --in "Other Drum"
expect "unknown option" 2 "Unknown option --bogus." -- --bogus
expect "bad number" 2 "--sim-fail-at takes a preset number from 1 to 100." -- --simulate --sim-fail-at 0
expect "simulator options need --simulate" 2 "work only with --simulate" -- --verify
expect "help" 0 "Exit status: 0 when all 100 presets were stored" -- --help
expect "lists ports" 0 "ZEPH Drum" -- --simulate --list-ports

# The trace holds one message a line: direction, time, hex bytes.
if ! head -1 "$work/trace.txt" | grep -qE '^-> +[0-9]+\.[0-9]+ F0 00 21 1A 02 02 14 F7$'; then
    echo "FAIL trace format: $(head -1 "$work/trace.txt")"
    failures=$((failures + 1))
fi

echo "$((10 + 1 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
