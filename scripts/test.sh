#!/usr/bin/env bash
# Installs what the tests need, builds the plug-in, the tests and the benchmarks, and runs
# every test under CTest.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$root/scripts/install-packages.sh" "${build_packages[@]}" "${test_packages[@]}"

build="$root/build/tests"
# The services point at a closed port on loopback: no test build ever reaches outside the machine.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DSOSTRA_BUILD_TESTS=ON -DSOSTRA_BUILD_BENCHMARKS=ON \
      -DSOSTRA_SERVICE_BASE=http://127.0.0.1:9 -DSOSTRA_SITE_BASE=http://127.0.0.1:9 >/dev/null
cmake --build "$build" -- -j "$jobs"

cd "$build"
ctest --output-on-failure -j "$jobs"
