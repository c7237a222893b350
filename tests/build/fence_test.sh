#!/usr/bin/env bash
# The include fence: each way of climbing out of a folder that once built fails it, with the file and line named,
# and the fence runs as part of building a layer, so an include added after configuring fails the next build too.
#   fence_test.sh CMAKE FENCE-SCRIPT BUILD-FOLDER
set -uo pipefail
cmake="$1" fence="$2" build="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0 failures=0
check() { # check NAME CONDITION...
    if "${@:2}"; then
        echo "ok   $1" && passed=$((passed + 1))
    else
        echo "FAIL $1" && failures=$((failures + 1))
    fi
}
fenced() { # fenced LINE -> the fence's verdict on a tree whose protocol folder holds LINE, and its output in $work/out
    rm -rf "$work/tree" && mkdir -p "$work/tree/src/protocol" "$work/tree/src/presets"
    printf '#pragma once\n#include <juce_core/juce_core.h>\n' >"$work/tree/src/presets/UploadPace.h"
    printf '#pragma once\n%s\n' "$1" >"$work/tree/src/protocol/Planted.h"
    "$cmake" -DROOT="$work/tree" -P "$fence" >"$work/out" 2>&1
}
refused() { ! fenced "$1" && grep -qF "src/protocol/Planted.h: $1" "$work/out"; }

check "a plain include passes" fenced '#include <juce_core/juce_core.h>'
check "an include of a folder below passes" fenced '#include "KitReads.h"'
check "climbing through the layer root is refused" refused '#include <../presets/presets/UploadPace.h>'
check "climbing in quotes, spaced twice, is refused" refused '#include  "../presets/UploadPace.h"'
check "climbing after a spaced hash is refused" refused '#  include "sub/../../presets/UploadPace.h"'
# Building a layer runs the fence first, whatever was configured before.
check "building a layer runs the fence" \
    sh -c "'$cmake' --build '$build' --target kitrestore_protocol -- -n 2>/dev/null | grep -q IncludeFence.cmake"
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
