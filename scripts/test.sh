#!/usr/bin/env bash
# Installs what the tests need, builds the plug-in, the tests and the benchmarks, and runs
# every test under CTest: the Linux tests, and the Windows VST3 with a cross-built Windows test
# host under wine. The Windows tests run inside the Linux test build's CTest run, so its summary
# covers both platforms. --linux-only or --windows-only tests one platform.
set -euo pipefail
source "$(dirname "$0")/common.sh"
parse_platform_options "$@"

packages=("${build_packages[@]}" "${test_packages[@]}")
[ "$build_linux" -eq 1 ] && packages+=("${sanitizer_test_packages[@]}")
[ "$build_windows" -eq 1 ] && packages+=("${windows_build_packages[@]}" "${windows_test_packages[@]}")
"$root/scripts/install-packages.sh" "${packages[@]}"

# One X display serves the Linux and the Windows tests that open windows.
display_state="$root/build/test-display"
windows_build="$root/build/windows-tests"

if [ "$build_windows" -eq 1 ]; then
    "$root/scripts/build-mingw-deps.sh" "$mingw_deps"

    cmake -S "$root" -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" -DSOSTRA_MINGW_DEPS="$mingw_deps/prefix" \
          -DSOSTRA_BUILD_TESTS=ON -DSOSTRA_TEST_DISPLAY="$display_state" >/dev/null
    cmake --build "$windows_build" --target Sostra_VST3 SostraHostTests SostraKitTests -- -j "$jobs"

    if [ "$build_linux" -eq 0 ]; then
        cd "$windows_build"
        exec ctest --output-on-failure -j "$jobs"
    fi
fi

windows_tests=""
[ "$build_windows" -eq 1 ] && windows_tests="$windows_build"

# The headless tests and the editor's teardown tests (on the tests' display) again with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the libFuzzer targets, in one clang build
# (JUCE's modules compile once for both); their tests run in the Linux test build's CTest run,
# named "asan." and "fuzz.".
sanitizer_build="$root/build/sanitize"
sanitizer_flags="-O1 -gline-tables-only -DNDEBUG"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$sanitizer_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
      -DSOSTRA_SANITIZE=ON -DSOSTRA_BUILD_TESTS=ON -DSOSTRA_TEST_DISPLAY="$display_state" \
      -DSOSTRA_SERVICE_BASE=http://127.0.0.1:9 -DSOSTRA_SITE_BASE=http://127.0.0.1:9 >/dev/null
cmake --build "$sanitizer_build" -- -j "$jobs"

build="$root/build/tests"
# The services point at a closed port on loopback: no test build ever reaches outside the machine.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DSOSTRA_BUILD_TESTS=ON -DSOSTRA_BUILD_BENCHMARKS=ON \
      -DSOSTRA_SERVICE_BASE=http://127.0.0.1:9 -DSOSTRA_SITE_BASE=http://127.0.0.1:9 \
      -DSOSTRA_TEST_DISPLAY="$display_state" -DSOSTRA_WINDOWS_TEST_BUILD="$windows_tests" \
      -DSOSTRA_SANITIZER_TEST_BUILD="$sanitizer_build" >/dev/null
cmake --build "$build" -- -j "$jobs"

cd "$build"
ctest --output-on-failure -j "$jobs"
