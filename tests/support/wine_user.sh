# Shared by the Wine tests (sourced): a fresh Wine user in a scratch folder ($home), removed at exit, and the
# window checks. No sound card here, so ALSA's default device discards what it is given (the audio callback, which
# clocks the MIDI link, still runs). No Mono or Gecko installers either.
home="$(mktemp -d)"
trap 'wineserver -k 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" WINEPREFIX="$home/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo 'pcm.!default { type null }' >"$home/.asoundrc"
source "$(dirname "${BASH_SOURCE[0]}")/window_checks.sh"

start_wine() { # start_wine CLOSER: the prefix made, and the X atoms the closer needs
    step "starting Wine"
    timeout 180 wineboot -i >/dev/null 2>&1 </dev/null
    x "$1" --intern
}
