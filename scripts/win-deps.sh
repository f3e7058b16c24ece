#!/usr/bin/env bash
# Builds the libraries the Windows build links (libpng, libjpeg, FLAC, Ogg, Vorbis) for Windows
# from Debian's own source packages, as static libraries, into a prefix in the build tree:
#   win-deps.sh [prefix]        (default build/win-deps)
# Debian's JUCE uses system copies of them, and Debian ships Windows builds only of zlib.
# A library already built is skipped, so a second run takes no time. Run as root (apt).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

deps="${1:-$QUELD_ROOT/build/win-deps}"
prefix="$deps/prefix"
src="$deps/src"
work="$deps/build"
toolchain="$QUELD_ROOT/cmake/mingw-w64-x86_64.cmake"
mingw=/usr/x86_64-w64-mingw32

packages=(libogg libvorbis flac libjpeg-turbo libpng1.6)

all_built=1
for p in "${packages[@]}"; do
    [ -f "$prefix/.built-$p" ] || all_built=0
done
if [ "$all_built" = 1 ]; then
    echo "win-deps: up to date in $prefix"
    exit 0
fi

# Source packages: add deb-src entries mirroring the Debian archives already configured.
enable_deb_src() {
    local list=/etc/apt/sources.list.d/queld-deb-src
    local one_line deb822
    one_line="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        awk '$1 == "deb" && /\/debian/ { $1 = "deb-src"; print }' || true)"
    deb822="$(for f in /etc/apt/sources.list.d/*.sources; do
        if [ -f "$f" ] && [ "$f" != "$list.sources" ]; then cat "$f"; printf '\n\n'; fi
    done | awk 'BEGIN { RS = ""; ORS = "\n\n" }
        /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ && /(^|\n)URIs:[^\n]*\/debian/ && !/(^|\n)Enabled:[ \t]*no/ {
            n = split ($0, lines, "\n"); out = ""
            for (i = 1; i <= n; i++) {
                if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
                out = out lines[i] "\n"
            }
            printf "%s\n", out
        }')"
    if [ -n "$one_line" ]; then printf '%s\n' "$one_line" > "$list.list"; fi
    if [ -n "$deb822" ]; then printf '%s\n' "$deb822" > "$list.sources"; fi
    if [ -z "$one_line" ] && [ -z "$deb822" ]; then
        echo "win-deps: no Debian archive configured in /etc/apt to take sources from" >&2
        exit 1
    fi
    apt-get update -qq
}

if ! apt-cache showsrc libogg 2>/dev/null | grep -q '^Package:'; then
    enable_deb_src
fi

# Fetches package $1 into $src/$1 (newest listed version first, then older ones) and prints
# the unpacked source folder.
fetch() {
    local pkg="$1" dir="$src/$1" v
    if [ -f "$dir/.fetched" ]; then
        cat "$dir/.fetched"
        return
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    for v in $(apt-cache showsrc "$pkg" | awk '/^Version:/ { print $2 }' | sort -u -V -r); do
        if (cd "$dir" && apt-get source -qq "$pkg=$v" >"$dir/apt-source.log" 2>&1); then
            local tree
            tree="$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
            echo "$tree" > "$dir/.fetched"
            echo "$tree"
            return
        fi
        echo "win-deps: $pkg $v could not be fetched, trying an older version" >&2
        find "$dir" -mindepth 1 -delete
    done
    echo "win-deps: no version of $pkg could be fetched (see $dir/apt-source.log)" >&2
    return 1
}

# Configures, builds and installs one CMake project for Windows into the prefix.
build() {
    local pkg="$1" tree
    shift
    [ -f "$prefix/.built-$pkg" ] && return
    tree="$(fetch "$pkg")"
    echo "win-deps: building $pkg from $(basename "$tree")"
    rm -rf "${work:?}/$pkg"
    cmake -S "$tree" -B "$work/$pkg" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_TESTING=OFF \
        "$@" > "$work/$pkg.configure.log" 2>&1 ||
        { cat "$work/$pkg.configure.log" >&2; return 1; }
    cmake --build "$work/$pkg" -j "$QUELD_JOBS" > "$work/$pkg.build.log" 2>&1 ||
        { tail -n 50 "$work/$pkg.build.log" >&2; return 1; }
    cmake --install "$work/$pkg" > "$work/$pkg.install.log" 2>&1 ||
        { tail -n 50 "$work/$pkg.install.log" >&2; return 1; }
    case "$pkg" in
        # JUCE's JPEG loader uses the library's internal declarations too; Debian's -dev
        # package installs that header beside jpeglib.h, and so does this prefix. The
        # library's Windows jconfig.h skips the "boolean" typedef once <windows.h> has been read;
        # JUCE includes jpeglib.h inside a namespace of its own after <windows.h> and needs the
        # typedef there (the same type, unsigned char, so the library's interface is unchanged).
        libjpeg-turbo)
            install -m 644 "$tree/jpegint.h" "$prefix/include/"
            sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/{/^#/d}' "$prefix/include/jconfig.h"
            ;;
    esac
    basename "$tree" > "$prefix/.built-$pkg"
}

mkdir -p "$prefix" "$src" "$work"
# Only the prefix's own pkg-config files, never the build machine's.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=

build libogg -DINSTALL_DOCS=OFF
build libvorbis
build flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF
build libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
build libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_INCLUDE_DIR="$mingw/include" -DZLIB_LIBRARY="$mingw/lib/libz.a"

echo "win-deps: built in $prefix"
