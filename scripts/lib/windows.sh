# Shared by the Windows scripts: the cross toolchain, Wine, and the image libraries that Debian's JUCE leaves out.

KITRESTORE_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev
)
KITRESTORE_WINE_PACKAGES=(wine wine64)
KITRESTORE_WINDOWS_TOOLCHAIN="$KITRESTORE_ROOT/cmake/toolchains/mingw-w64-x86_64.cmake"

# The source packages come from the archive the machine already installs from: when no deb-src entry is there,
# one is made for each enabled deb entry of this release, with the same address, suites and keys.
kitrestore_enable_debian_sources() {
    local lists=() sources=() file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] && lists+=("$file")
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && sources+=("$file")
    done
    grep -qsE '^(Types:.*deb-src|deb-src )' /dev/null "${lists[@]}" "${sources[@]}" && return 0

    local release one_line="" stanzas=""
    release=$(. /etc/os-release && echo "$VERSION_CODENAME")
    [ ${#lists[@]} -eq 0 ] || one_line=$(sed -nE "s/^deb (.* $release( .*)?)$/deb-src \1/p" "${lists[@]}")
    # deb822 stanzas, one per paragraph: the enabled deb ones of this release become deb-src.
    [ ${#sources[@]} -eq 0 ] || stanzas=$(cat "${sources[@]}" | awk -v release="$release" 'BEGIN { RS = ""; ORS = "\n\n" }
        /(^|\n)Types:[^\n]*deb/ && index($0, release) && !/(^|\n)Enabled: *no/ {
            sub(/Types:[^\n]*/, "Types: deb-src"); print }')
    if [ -z "$one_line$stanzas" ]; then
        echo "No apt entry for Debian $release was found to take the source packages from." >&2
        return 1
    fi
    local target=/etc/apt/sources.list.d/kitrestore-deb-src
    [ -z "$one_line" ] || printf '%s\n' "$one_line" | $(kitrestore_sudo) tee "$target.list" >/dev/null
    [ -z "$stanzas" ] || printf '%s\n' "$stanzas" | $(kitrestore_sudo) tee "$target.sources" >/dev/null
    $(kitrestore_sudo) env DEBIAN_FRONTEND=noninteractive apt-get update -qq
}

# Builds static libjpeg-turbo and libpng for Windows into PREFIX, once: kitrestore_windows_image_libraries PREFIX
kitrestore_windows_image_libraries() {
    local prefix="$1"
    [ -f "$prefix/.complete" ] && return 0

    local work="$prefix.work"
    rm -rf "$prefix" "$work"
    mkdir -p "$work"
    kitrestore_enable_debian_sources
    echo "Building libjpeg-turbo and libpng for Windows (once)"
    local release
    release=$(. /etc/os-release && echo "$VERSION_CODENAME")
    # Only the progress goes; an error stops the build with apt's own words.
    if ! (cd "$work" && apt-get source -qq "libjpeg-turbo/$release" "libpng1.6/$release" >/dev/null); then
        echo "apt-get source could not fetch libjpeg-turbo and libpng1.6 for $release." >&2
        return 1
    fi

    local common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$KITRESTORE_WINDOWS_TOOLCHAIN"
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)
    local jpeg=("$work"/libjpeg-turbo-*/) png=("$work"/libpng1.6-*/)

    cmake -S "$jpeg" -B "$work/jpeg-build" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
    cmake --build "$work/jpeg-build" -j"$(kitrestore_jobs)" --target install >/dev/null

    cmake -S "$png" -B "$work/png-build" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a >/dev/null
    cmake --build "$work/png-build" -j"$(kitrestore_jobs)" --target install >/dev/null

    # JUCE reads libjpeg's internal header when it uses an outside copy, and it needs libjpeg's own `boolean`,
    # which jconfig.h hides once <windows.h> is in (JUCE includes libjpeg inside a namespace of its own).
    cp "$jpeg/jpegint.h" "$prefix/include/"
    sed -i 's/^#ifndef __RPCNDR_H__.*$/#if 1 \/* always: JUCE reads jpeglib inside its own namespace *\//' \
        "$prefix/include/jconfig.h"

    rm -rf "$work"
    touch "$prefix/.complete"
}
