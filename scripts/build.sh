#!/usr/bin/env bash
# Installs what the build needs, builds Sostra (VST3 and Standalone, Release) and installs the
# VST3 bundle into ~/.vst3.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$root/scripts/install-packages.sh" "${build_packages[@]}"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target Sostra_VST3 Sostra_Standalone -- -j "$jobs"

artefacts="$build/Sostra_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Sostra.vst3"
cp -r "$artefacts/VST3/Sostra.vst3" "$HOME/.vst3/"

echo
echo "VST3 bundle:  $artefacts/VST3/Sostra.vst3 (installed to $HOME/.vst3/Sostra.vst3)"
echo "Standalone:   $artefacts/Standalone/Sostra"
