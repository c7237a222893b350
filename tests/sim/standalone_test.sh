#!/usr/bin/env bash
# kitrestore-sim's command line, where no MIDI system is needed: its help, and a sentence and status 2 for each
# mistake. (Its ports and answers are proved on real MIDI stacks by scripts/test-real-midi.)
#   standalone_test.sh KITRESTORE_SIM
sim="$1"
failures=0
expect() { # expect NAME STATUS TEXT -- ARGS...
    local name="$1" status="$2" text="$3"
    shift 4
    local out
    out=$(timeout 20 "$sim" "$@" 2>&1 </dev/null)
    local got=$?
    if [ $got -eq "$status" ] && grep -qF -- "$text" <<<"$out"; then
        echo "ok   $name"
    else
        echo "FAIL $name (status $got, wanted $status; output: $out)"
        failures=$((failures + 1))
    fi
}
expect "help" 0 "answers again on SIGUSR2." -- --help
expect "an unknown option" 2 "Unknown option --bogus; see --help." -- --bogus
expect "a missing value" 2 "--latency needs MS." -- --latency
expect "a value out of range" 2 "--fail-at 101: go silent from the first write into slot N." -- --fail-at 101
expect "a fraction above 1" 2 "--double 2:" -- --double 2
expect "a command that is not hexadecimal" 2 "--refuse zz:" -- --refuse zz
expect "--in without --out" 2 "--in and --out go together." -- --in "f_midi"
expect "a factory report that is not there" 2 "cannot read /nonexistent/report" -- --factory /nonexistent/report
# What lies at the report's path is read only when it is a small regular file: a device or a pipe is refused at once.
expect "a device as the factory report" 2 "cannot read /dev/zero" -- --factory /dev/zero
pipe_folder=$(mktemp -d)
mkfifo "$pipe_folder/report-pipe"
expect "a pipe as the factory report" 2 "cannot read $pipe_folder/report-pipe" -- --factory "$pipe_folder/report-pipe"
rm -rf "$pipe_folder"
# A file that says it is empty and reads on without end (as /proc's do) is read no further than the bound.
if [ -r /proc/self/pagemap ]; then
    expect "a file read past its size as the factory report" 2 "cannot read /proc/self/pagemap" \
        -- --factory /proc/self/pagemap
fi
expect "a memory protect is an option" 0 "--memory-protect" -- --help
expect "a kit that loads slowly is an option" 0 "--kit-load MS" -- --help
exit $((failures > 0))
