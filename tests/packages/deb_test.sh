#!/usr/bin/env bash
# The Debian package: lintian, the desktop entry and AppStream data, then installed with apt: the command-line
# program restores to the simulated device, the window opens and closes cleanly, and removing the package leaves
# none of its files behind. Needs root (or sudo) and an X display.
#   deb_test.sh PACKAGE CLOSER
set -u
deb="$1" closer="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
source "$(dirname "$0")/../support/window_checks.sh"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

step "lintian"
lintian --fail-on error "$deb" >"$home/lintian.log" 2>&1
check "lintian reports no errors" test $? -eq 0
sed 's/^/     /' "$home/lintian.log"

step "desktop entry and AppStream data"
dpkg-deb -x "$deb" "$home/unpacked"
check "desktop-file-validate" desktop-file-validate "$home/unpacked/usr/share/applications/kitrestore.desktop"
check "appstreamcli validate" appstreamcli validate --no-net --pedantic \
    "$home/unpacked/usr/share/metainfo/com.quorvel.Kitrestore.metainfo.xml"
for size in 48 128 256; do
    check "icon ${size}x${size}" test -s "$home/unpacked/usr/share/icons/hicolor/${size}x${size}/apps/kitrestore.png"
done
check "manual page" test -s "$home/unpacked/usr/share/man/man1/kitrestore-cli.1.gz"
check "dependencies computed from the binaries" sh -c "dpkg-deb -f '$deb' Depends | grep -q libc6"

step "installing with apt"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$deb")" >"$home/apt.log" 2>&1
check "apt-get install ./kitrestore.deb" test $? -eq 0

HOME="$home" timeout 600 /usr/bin/kitrestore-cli --simulate --verify >"$home/cli.log" 2>&1
check "/usr/bin/kitrestore-cli --simulate --verify exits with status 0" test $? -eq 0
check "every slot verified" grep -q "Verified: slots 1 to 100" "$home/cli.log"
check "nothing printed that was not asked for" sh -c "! grep -q JUCE '$home/cli.log'"

HOME="$home" /usr/bin/kitrestore >"$home/app.log" 2>&1 &
app=$!
window=$(find_window $app)
check "the window opens" test -n "$window"
[ -n "$window" ] && close_window "$closer" "$window" $app 60

step "removing the package"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$home/files"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq kitrestore >>"$home/apt.log" 2>&1
check "apt-get purge kitrestore" test $? -eq 0
left=$(while read -r file; do [ -e "$file" ] && echo "$file"; done <"$home/files")
check "no file of the package is left${left:+: $left}" test -z "$left"

report cli app apt lintian
