# Sourced by the guest's scenarios: the USB gadget that plays the drum machine's USB-MIDI interface, the simulated
# device behind it, and the table of results.

gadget=/sys/kernel/config/usb_gadget/zeph

# Makes the gadget (product "ZEPH Drum", one MIDI port each way) and plugs it in.
make_gadget() {
    mount -t configfs none /sys/kernel/config 2>/dev/null
    mkdir -p "$gadget/strings/0x409" "$gadget/functions/midi.usb0" "$gadget/configs/c.1"
    echo 0x1d6b >"$gadget/idVendor"
    echo 0x0104 >"$gadget/idProduct"
    echo "ZEPH Drum" >"$gadget/strings/0x409/product"
    echo 1 >"$gadget/functions/midi.usb0/in_ports"
    echo 1 >"$gadget/functions/midi.usb0/out_ports"
    ln -s "$gadget/functions/midi.usb0" "$gadget/configs/c.1/"
    plug_in
}
plug_in() { ls /sys/class/udc >"$gadget/UDC"; wait_for_ports; }
pull_out() { echo "" >"$gadget/UDC"; }
# Until the host side's port is listed, up to 10 s.
wait_for_ports() {
    for _ in $(seq 1 100); do
        aconnect -l 2>/dev/null | grep -q "ZEPH Drum MIDI 1" && return 0
        sleep 0.1
    done
    return 1
}

# start_sim NAME [OPTIONS...]: the simulated device on the gadget's side, its report and trace named after NAME.
start_sim() {
    local name="$1"
    shift
    "$SIM" --in f_midi --out f_midi --factory "$FACTORY" --report "$work/$name.report" \
        --trace "$work/$name.simtrace" "$@" >"$work/$name.sim.log" 2>&1 &
    sim=$!
    for _ in $(seq 1 100); do
        grep -q "^Simulated ZEPH Drum on" "$work/$name.sim.log" && return 0
        sleep 0.1
    done
    echo "the simulated device did not start:" && cat "$work/$name.sim.log"
}
stop_sim() { kill -TERM "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; }

# factory_slots REPORT -> the slots n that hold factory preset n, as runs ("1-4 7").
factory_slots() {
    awk '{ slot = $2; sub(":", "", slot); if ($NF == slot && $(NF - 2) == "factory") print slot }' "$1" |
        awk 'NR == 1 { start = $1; last = $1; next }
             $1 == last + 1 { last = $1; next }
             { printf "%s ", (start == last ? start : start "-" last); start = $1; last = $1 }
             END { if (NR) printf "%s", (start == last ? start : start "-" last) }'
}

# The table: one row a scenario. row NAME STATUS SECONDS VERDICT [WHY]
row() {
    printf '%-50s %6s %8s  %s\n' "$1" "$2" "$3" "$4${5:+ ($5)}" >>"$results/table.txt"
    echo "scenario: $1 -> $4${5:+ ($5)}"
}

# run_cli NAME COMMAND...: runs a command with its output in $work/NAME.out; sets status and seconds.
run_cli() {
    local name="$1" started
    shift
    started=$(date +%s.%N)
    "$@" >"$work/$name.out" 2>&1 </dev/null
    status=$?
    seconds=$(echo "$(date +%s.%N) - $started" | bc)
    seconds=$(printf '%.1f' "$seconds")
}

# until_printed FILE TEXT SECONDS: waits for a line in a growing output.
until_printed() {
    for _ in $(seq 1 $(($3 * 20))); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# verdict CONDITION...: "pass" when the condition holds, else "FAIL".
verdict() { if "$@"; then echo pass; else echo FAIL; fi; }
