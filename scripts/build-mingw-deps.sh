#!/usr/bin/env bash
# Builds static libjpeg-turbo and libpng for 64-bit MinGW from Debian's own source packages into
# a prefix (Debian's JUCE links the system libraries, and Debian ships no MinGW build of them).
# The prefix is kept: a second run with the same recipe returns at once.
#
#   build-mingw-deps.sh <work folder>     (the prefix is <work folder>/prefix)
set -euo pipefail
source "$(dirname "$0")/common.sh"

work=$(mkdir -p "$1" && cd "$1" && pwd)
prefix="$work/prefix"
recipe="libjpeg-turbo libpng1.6 static, recipe 1"

if [ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$recipe" ]; then
    exit 0
fi

rm -rf "$prefix" "$work/build"
mkdir -p "$work/src" "$work/build" "$prefix/include" "$prefix/lib"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# Source packages come through a private apt configuration: the machine's own sources may have
# no deb-src lines, and the system's apt state is left as it is.
fetch_sources() {
    local apt="$work/apt"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    : > "$apt/sources.list"
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' 'Origin: Debian' \
        | sort -u | while read -r uri release component; do
            echo "deb-src $uri $release $component" >> "$apt/sources.list"
        done
    if [ ! -s "$apt/sources.list" ]; then
        echo "No Debian package source found in the apt configuration" >&2
        exit 1
    fi

    local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/none"
                   -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
                   -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
    apt-get "${options[@]}" update -qq
    rm -rf "${work:?}/src" && mkdir -p "$work/src"

    # Newest version first; a mirror may lack one (a security update's source), so fall back.
    local package version
    for package in libjpeg-turbo libpng1.6; do
        local fetched=
        for version in $(apt-cache "${options[@]}" showsrc "$package" | sed -n 's/^Version: //p'); do
            if (cd "$work/src" && apt-get "${options[@]}" source -qq "$package=$version" >/dev/null 2>&1); then
                fetched=$version
                break
            fi
        done
        if [ -z "$fetched" ]; then
            echo "Could not fetch the source package $package" >&2
            exit 1
        fi
        echo "Source package: $package $fetched"
    done
}

fetch_sources

jpeg_src=$(find "$work/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
png_src=$(find "$work/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)

# libjpeg-turbo: the library alone, no SIMD (no nasm needed; decoding speed does not matter here).
cmake -S "$jpeg_src" -B "$work/build/jpeg" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
      -DWITH_SIMD=OFF -DWITH_JAVA=OFF >/dev/null
cmake --build "$work/build/jpeg" --target jpeg-static -- -j "$jobs" >/dev/null
cp "$work/build/jpeg/libjpeg.a" "$prefix/lib/"
cp "$jpeg_src"/{jpeglib.h,jmorecfg.h,jerror.h,jpegint.h} "$work/build/jpeg/jconfig.h" "$prefix/include/"

# JUCE includes jpeglib.h inside a namespace of its own with JPEG_INTERNALS and then names
# that namespace's `boolean`, so the type must be declared there even after <windows.h> has
# declared the same `unsigned char` one globally.
sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* always declare boolean */|' "$prefix/include/jconfig.h"
grep -q 'typedef unsigned char boolean;' "$prefix/include/jconfig.h" || {
    echo "Unexpected jconfig.h from libjpeg-turbo" >&2
    exit 1
}

# libpng against the MinGW zlib.
cmake -S "$png_src" -B "$work/build/png" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
      -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
      -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a >/dev/null
cmake --build "$work/build/png" --target png_static -- -j "$jobs" >/dev/null
cp "$work/build/png/libpng16.a" "$prefix/lib/libpng.a"
cp "$png_src"/{png.h,pngconf.h} "$work/build/png/pnglibconf.h" "$prefix/include/"

echo "$recipe" > "$prefix/.complete"
echo "MinGW libraries ready in $prefix"
