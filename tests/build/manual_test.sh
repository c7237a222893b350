#!/usr/bin/env bash
# The manual page is made from the program's own option table: every option --help lists is on it, and it says the
# exit statuses in --help's words.
#   manual_test.sh KITRESTORE-CLI MANUAL-PAGE
set -uo pipefail
cli="$1" page="$2"
failures=0
help="$("$cli" --help)"
for option in $(grep -oE '^  --[a-z-]+' <<<"$help"); do
    escaped=$(sed 's/-/\\-/g' <<<"$option")
    grep -qF -- "$escaped" "$page" || { echo "FAIL $option is not on the manual page"; failures=$((failures + 1)); }
done
page_status=$(sed 's/\\-/-/g' "$page" | tr '\n' ' ' | grep -oE '0 when every chosen preset was stored[^%]*is kept\)\.')
help_status=$(tr '\n' ' ' <<<"$help" | sed 's/  */ /g' | grep -oE '0 when every chosen preset was stored.*is kept\)\.')
[ -n "$page_status" ] && [ "$(sed 's/  */ /g' <<<"$page_status")" = "$help_status" ] ||
    { echo "FAIL the exit statuses differ from --help's"; failures=$((failures + 1)); }
echo "$failures failed"
[ "$failures" -eq 0 ]
