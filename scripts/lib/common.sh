# Shared by the project's scripts: installs what is missing (quietly when nothing is) and starts a display.

KITRESTORE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Paths inside the clone count as relative in ccache's hashes, so that a clone elsewhere (CI's fresh one each run)
# compiles from what an earlier clone left in the cache; debug information then names the earlier clone's folder.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$KITRESTORE_ROOT}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

KITRESTORE_PACKAGES=(
    cmake g++ make pkg-config ccache
    juce-modules-source libfontconfig1-dev libxcursor-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils imagemagick bc tesseract-ocr tesseract-ocr-eng
)

kitrestore_install_deps() {
    kitrestore_install_packages "${KITRESTORE_PACKAGES[@]}"
}

# How many jobs a build, a test run or a fuzz run uses: JOBS when it is set (a whole number of at least 1), else
# every core.
kitrestore_jobs() {
    case "${JOBS:-}" in
    "") nproc ;;
    *[!0-9]* | 0)
        echo "JOBS=$JOBS: give a whole number of jobs, such as JOBS=4." >&2
        return 1
        ;;
    *) echo "$JOBS" ;;
    esac
}

# Prints "sudo" when the scripts do not run as root, for the commands that change the system.
kitrestore_sudo() {
    [ "$(id -u)" -eq 0 ] || echo sudo
}

# Installs with apt whichever of the given packages are missing: kitrestore_install_packages PACKAGE...
kitrestore_install_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    # A package manager busy at boot (an unattended upgrade) holds its lock for a while: waited for, not failed on.
    local wait=(-o DPkg::Lock::Timeout=600)
    if ! $(kitrestore_sudo) env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" update -qq; then
        echo "The package lists could not be updated (another program may hold them); trying with those there." >&2
    fi
    $(kitrestore_sudo) env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# Starts Xvfb on a free display when none is set, one that this run's own Xvfb holds; the caller's EXIT trap stops
# it.
kitrestore_ensure_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    local number
    for number in $(seq 90 140); do
        if [ ! -e "/tmp/.X${number}-lock" ] && [ ! -e "/tmp/.X11-unix/X${number}" ]; then
            Xvfb ":${number}" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
            KITRESTORE_XVFB_PID=$!
            export DISPLAY=":${number}"
            # Another run may take the same number meanwhile: the display counts as this run's only when the
            # lock names this Xvfb, or the tests would take the other run's windows for their own.
            local owner=""
            for _ in $(seq 1 50); do
                if xdpyinfo >/dev/null 2>&1; then
                    owner=$(tr -dc 0-9 <"/tmp/.X${number}-lock" 2>/dev/null)
                    [ "$owner" = "$KITRESTORE_XVFB_PID" ] && return 0
                    break
                fi
                sleep 0.1
            done
            if [ -z "$owner" ]; then
                echo "Xvfb on $DISPLAY did not answer within 5 s." >&2
                return 1
            fi
            kill "$KITRESTORE_XVFB_PID" 2>/dev/null
            unset DISPLAY KITRESTORE_XVFB_PID
        fi
    done
    echo "No free X display number between :90 and :140 for Xvfb." >&2
    return 1
}

kitrestore_stop_display() {
    if [ -n "${KITRESTORE_XVFB_PID:-}" ]; then
        kill "$KITRESTORE_XVFB_PID" 2>/dev/null || true
    fi
}

# Lines of a build's output that say nothing: progress counters and the like.
KITRESTORE_BUILD_NOISE='^\[ *[0-9]+%\]|^Scanning|^Consolidate|^Built target'

# Runs a build command with its noise filtered out; fails with the command's own status, its errors shown:
# kitrestore_filtered_build EXTRA_NOISE_PATTERN COMMAND...
kitrestore_filtered_build() {
    local noise="$KITRESTORE_BUILD_NOISE${1:+|$1}"
    shift
    local - status=0
    set -o pipefail
    # The filter's own status is ignored inside its group, so the pipeline's status is the build's.
    "$@" 2>&1 | { grep -vE "$noise" || true; } || status=$?
    if [ "$status" -ne 0 ]; then
        echo "Build failed (exit status $status): $*" >&2
        return "$status"
    fi
}

# Configures and builds one build folder: kitrestore_build FOLDER [cmake options...]
# The build type is Debug unless the options name another.
# Says, before a first build, what the quiet minutes to come are.
kitrestore_say_first_build() {
    [ -f "$1/CMakeCache.txt" ] ||
        echo "Building $(basename "$1")/ for the first time: a few minutes, quiet unless something goes wrong."
}

kitrestore_build() {
    local folder="$1"
    shift
    kitrestore_say_first_build "$folder"
    cmake -S "$KITRESTORE_ROOT" -B "$folder" -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
    kitrestore_filtered_build "" cmake --build "$folder" -j"$(kitrestore_jobs)" -- --no-print-directory
}

# The Release build users get, in build-release/, shared by the demo, the benchmark, the soak, the packages and
# scripts/test --release (which builds its tests as well): kitrestore_release_build [TARGET...] builds those
# targets, or everything.
KITRESTORE_RELEASE="$KITRESTORE_ROOT/build-release"
kitrestore_release_build() {
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    kitrestore_say_first_build "$KITRESTORE_RELEASE"
    cmake -S "$KITRESTORE_ROOT" -B "$KITRESTORE_RELEASE" -DCMAKE_BUILD_TYPE=Release >/dev/null
    kitrestore_filtered_build "" cmake --build "$KITRESTORE_RELEASE" -j"$(kitrestore_jobs)" "${targets[@]}" \
        -- --no-print-directory
}

# The one version, from VERSION.
kitrestore_version() {
    head -n 1 "$KITRESTORE_ROOT/VERSION"
}

# Where a build folder keeps kitrestore-cli (kitrestore-cli.exe in a Windows build): kitrestore_cli_binary FOLDER.
kitrestore_cli_binary() {
    echo "$1/src/cli/kitrestore-cli"
}

# The KitrestoreDemo binary of a build folder: kitrestore_demo_binary FOLDER; fails, saying so, when it is not there.
kitrestore_demo_binary() {
    local binary
    binary=$(find "$1/tools/KitrestoreDemo_artefacts" -type f -name KitrestoreDemo -perm -u+x 2>/dev/null | head -n 1)
    if [ -z "$binary" ]; then
        echo "The build did not produce KitrestoreDemo under $1/tools/KitrestoreDemo_artefacts" >&2
        return 1
    fi
    echo "$binary"
}

# The Linux build's small X11 helper that closes a window the way a window manager does (and interns the window
# manager's atoms); builds it in build/ and prints its path.
kitrestore_x11close() {
    cmake -S "$KITRESTORE_ROOT" -B "$KITRESTORE_ROOT/build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build "$KITRESTORE_ROOT/build" --target kitrestore-x11close -- --no-print-directory >/dev/null
    echo "$KITRESTORE_ROOT/build/tools/kitrestore-x11close"
}

# The address and undefined-behaviour sanitizers' settings for the tests and the fuzzers: leaks are findings, the
# suppressions (each with its reason) are in tests/support/.
kitrestore_sanitizer_environment() {
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$KITRESTORE_ROOT/tests/support/asan.supp"
    export LSAN_OPTIONS="suppressions=$KITRESTORE_ROOT/tests/support/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

# A JOBS that is no number stops every script at once, before anything is built.
kitrestore_jobs >/dev/null || exit 2
