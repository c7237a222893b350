# Shared by the window tests (sourced): bounded X tools, named checks and waits for windows and processes.
# The sourcing script sets home (a scratch folder) before it calls report.

failures=0 passed=0

# No X tool may hold a test up: ImageMagick's import, for one, falls back to waiting for a mouse click when it
# cannot find its window.
x() { timeout 20 "$@" </dev/null; }
shot() { x import -window "$1" "$2" 2>/dev/null || echo "note no screenshot $2"; }
step() { echo "--   $*"; }

check() { # check NAME CONDITION...
    local name="$1"
    shift
    if "$@"; then
        echo "ok   $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        failures=$((failures + 1))
    fi
}

# find_window [PID] -> id of the mapped window titled Kitrestore, or "Kitrestore (simulated)" for the demo (of that
# process), waiting up to 60 s: sanitizer builds and Wine start slowly.
find_window() {
    local owner=()
    [ -n "${1:-}" ] && owner=(--pid "$1")
    for _ in $(seq 1 600); do
        local id
        id=$(x xdotool search --onlyvisible "${owner[@]}" --name '^Kitrestore( \(simulated\))?$' 2>/dev/null | head -1)
        if [ -n "$id" ] && x xdotool getwindowgeometry "$id" >/dev/null 2>&1; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# answer TITLE KEY: the question window of that title is given the key (Return: its first choice, Escape: the
# other), once it has appeared (within 20 s). A bare X server has no window manager to focus it: it is focused here.
answer() {
    local id=""
    for _ in $(seq 1 200); do
        id=$(x xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || return 1
    x xdotool windowfocus --sync "$id" 2>/dev/null
    [ -z "${3:-}" ] || { sleep 0.5; shot "$id" "$3"; }
    x xdotool key "$2"
}

wait_for_exit() { # wait_for_exit PID SECONDS
    for _ in $(seq 1 $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# close_window CLOSER WINDOW PID SECONDS: closes the window as a window manager's close button does, and checks
# that the program then ends cleanly within that time.
close_window() {
    x "$1" "$2"
    if wait_for_exit "$3" "$4"; then
        wait "$3"
        check "closing exits with status 0" test $? -eq 0
    else
        check "closing exits within $4 s" false
        kill -9 "$3" 2>/dev/null
    fi
}

# upload_ended WINDOW: while uploading, the progress bar's frame stands at the top of the window (its fill grows
# only as presets are confirmed, so a retry or a slow first preset shows little of it); the frame goes when the
# result is shown. Its top edge is one unbroken line, which no text makes. Waits up to two minutes for that.
upload_ended() {
    local deadline=$((SECONDS + 120)) frame
    while [ $SECONDS -lt $deadline ]; do
        sleep 1
        rm -f "$home/now.png"
        shot "$1" "$home/now.png" >/dev/null
        frame=$(x convert "$home/now.png" -crop 100x1+150+20 -colorspace Gray -format "%[fx:minima.r>0.25?1:0]" info: 2>/dev/null)
        [ "$frame" = "0" ] && [ -s "$home/now.png" ] && return 0
    done
    return 1
}

# resume_offered WINDOW: the upload row is split into a resume button and "Upload all"; the resume button's right
# border runs where a single upload button has only its inside.
resume_offered() {
    rm -f "$home/row.png"
    shot "$1" "$home/row.png" >/dev/null
    local border
    border=$(x convert "$home/row.png" -crop 3x8+237+120 -colorspace Gray -format "%[fx:mean>0.2?1:0]" info: 2>/dev/null)
    [ "$border" = "1" ]
}

# held_text_shown WINDOW: the quiet two lines that say another program holds the port, where the upload row goes
# once the drum machine is found (looked for left of the upload button's label, inside its border).
held_text_shown() {
    rm -f "$home/held.png"
    shot "$1" "$home/held.png" >/dev/null
    [ "$(x convert "$home/held.png" -crop 60x18+80+115 -colorspace Gray -threshold 25% -format "%[fx:mean>0.05?1:0]" info: 2>/dev/null)" = 1 ]
}

# upload_row_shown WINDOW: the upload button's top border, a line no text draws: the drum machine was found.
upload_row_shown() {
    rm -f "$home/row.png"
    shot "$1" "$home/row.png" >/dev/null
    [ "$(x convert "$home/row.png" -crop 300x1+50+113 -colorspace Gray -threshold 25% -format "%[fx:mean>0.9?1:0]" info: 2>/dev/null)" = 1 ]
}

not() { ! "$@"; }

# wait_until SECONDS CHECK ARGS...: runs the check until it holds, for up to that long.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# A native title bar (JUCE's on Linux, the system's under Wine) asks the window manager for a title: Motif
# decoration bit 0x8. JUCE's own title bar asks for no decorations at all.
has_native_title_bar() { # has_native_title_bar WINDOW
    local decorations
    decorations=$(x xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | awk -F', ' '{print $3}')
    [ $((${decorations:-0} & 0x8)) -ne 0 ]
}

# has_icon WINDOW: the window hands the desktop an icon of its own.
has_icon() {
    x xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -q '^_NET_WM_ICON(CARDINAL) ='
}

# settings_hold FILE LINE... -> whether the settings file, decoded by kitrestore-cli (CLI, or a command that runs
# it), holds each "Name = value" line.
settings_hold() {
    local file="$1" decoded
    shift
    decoded=$($CLI --show-settings "$file" 2>&1 | tr -d "\r") || return 1
    for line in "$@"; do
        grep -qxF "  $line" <<<"$decoded" || { echo "     no \"$line\" in: $decoded"; return 1; }
    done
}

# The port names and channels a window writes at close when nothing was chosen.
DEFAULT_SETTINGS=("MidiOutputDevice = ZEPH Drum" "MidiInputDevice = ZEPH Drum" "MidiOutputChannel = 9"
    "MidiInputChannel = 0")

report() { # report LOG... -> the tally, the tails of the programs' logs on failure, and the exit status
    echo "$passed passed, $failures failed"
    if [ "$failures" -ne 0 ]; then
        for log in "$@"; do
            echo "-- $log.log" && tail -n 20 "$home/$log.log"
        done
    fi
    [ "$failures" -eq 0 ]
}

# Lower case, one space between words: what OCR and the program's text are compared as (the window's line breaks
# are its own). Stops, commas and colons stay: a ";" that reads as ":" has lost its tail below a clipping edge.
words() { tr '[:upper:]\n' '[:lower:] ' | tr -c 'a-z0-9.,;:' ' ' | tr -s ' ' | sed 's/^ //; s/ $//'; }

# reads_back SHOT SCALE TEXT: OCR finds TEXT whole in the screenshot of a window drawn at SCALE (1, 1.5, 2), enlarged
# to about three times the design size, light on dark turned dark on light, for the reader.
reads_back() {
    local enlarge read
    # scripts/test installs the reader; a plain ctest on a machine without it says so and reads nothing.
    if ! command -v tesseract >/dev/null; then
        echo "note no tesseract: $1 not read back"
        return 0
    fi
    enlarge=$(echo "300 / $2" | bc)
    x convert "$1" -colorspace Gray -negate -resize "${enlarge}%" "$home/ocr.png" 2>/dev/null
    read=$(x tesseract "$home/ocr.png" - 2>/dev/null | words)
    case " $read " in
    *" $(echo "$3" | words) "*) return 0 ;;
    esac
    echo "     read: $read"
    return 1
}
