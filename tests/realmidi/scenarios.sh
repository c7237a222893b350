#!/bin/bash
# Runs in the guest (see scripts/test-real-midi): every flow over the kernel's ALSA sequencer and USB-MIDI driver,
# with the simulated device behind a USB gadget, then the Windows build under Wine on the same ports. Writes one
# table row a scenario to RESULTS/table.txt.
#   scenarios.sh RESULTS
results="$1"
source "$results/guest.env" # CLI, APP, SIM, CLOSER, WINBIN, WINEPREFIX_TEMPLATE, FACTORY
source "$(dirname "$0")/guest_lib.sh"
source "$(dirname "$0")/guest_scenarios.sh"
source "$(dirname "$0")/../support/window_checks.sh"
exec >"$results/guest.log" 2>&1

# /tmp is the host's, seen through the overlay (the repository may live there): what the host's X servers and
# Wine left in it is set aside, in the overlay only.
rm -rf /tmp/.X11-unix /tmp/.X*-lock /tmp/.wine-* 2>/dev/null
mkdir -m 1777 /tmp/.X11-unix
mkdir -p /dev/shm /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t devpts devpts /dev/pts
work="$results/work"
mkdir -p "$work"
export HOME=/tmp/kitrestore-guest-home
rm -rf "$HOME" && mkdir -p "$HOME"
: >"$results/table.txt"

Xvfb :99 -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
export DISPLAY=:99
wait_until 30 xdpyinfo >/dev/null 2>&1
"$CLOSER" --intern
make_gadget || row "the gadget's ports appear" - - FAIL
for scenario in $SCENARIOS; do
    rm -rf "$HOME" && mkdir -p "$HOME"
    "scenario_$scenario"
done
echo "guest done"
