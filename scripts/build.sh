#!/usr/bin/env bash
# Installs what the build needs and builds Sostra in Release: the Linux VST3 and Standalone
# (the VST3 bundle is installed into ~/.vst3) and the 64-bit Windows VST3, cross-built with
# MinGW-w64. --linux-only or --windows-only builds one platform.
set -euo pipefail
source "$(dirname "$0")/common.sh"
parse_platform_options "$@"

packages=()
[ "$build_linux" -eq 1 ] && packages+=("${build_packages[@]}")
[ "$build_windows" -eq 1 ] && packages+=("${build_packages[@]}" "${windows_build_packages[@]}")
"$root/scripts/install-packages.sh" "${packages[@]}"

summary=()

if [ "$build_linux" -eq 1 ]; then
    build="$root/build/release"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target Sostra_VST3 Sostra_Standalone -- -j "$jobs"

    artefacts="$build/Sostra_artefacts/Release"
    mkdir -p "$HOME/.vst3"
    rm -rf "$HOME/.vst3/Sostra.vst3"
    cp -r "$artefacts/VST3/Sostra.vst3" "$HOME/.vst3/"

    summary+=("Linux VST3 bundle:    $artefacts/VST3/Sostra.vst3 (installed to $HOME/.vst3/Sostra.vst3)")
    summary+=("Linux Standalone:     $artefacts/Standalone/Sostra")
fi

if [ "$build_windows" -eq 1 ]; then
    "$root/scripts/build-mingw-deps.sh" "$mingw_deps"

    build="$root/build/windows-release"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" -DSOSTRA_MINGW_DEPS="$mingw_deps/prefix" >/dev/null
    cmake --build "$build" --target Sostra_VST3 -- -j "$jobs"

    summary+=("Windows VST3 bundle:  $build/Sostra_artefacts/Release/VST3/Sostra.vst3")
fi

echo
printf '%s\n' "${summary[@]}"
