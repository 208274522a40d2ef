# Shared by build.sh and test.sh.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build_packages=(
    g++ cmake ninja-build ccache pkg-config file
    juce-modules-source juce-tools
    libasound2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev libgl-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
)

# The 64-bit Windows build: MinGW-w64 cross compilers, its zlib, and what fetches and unpacks
# Debian's libjpeg-turbo and libpng sources for it.
windows_build_packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-tools libz-mingw-w64-dev dpkg-dev
)

# The GUI tests paint text with DejaVu Sans (fonts-dejavu-core) whatever else is installed;
# Liberation Sans (fonts-liberation), which most desktops have and JUCE would prefer, is there
# too, for the test that draws with a font lacking symbols and to show the pinning holds. Tests
# that open windows run on a virtual X display with a window manager, get real mouse and key
# input through XTEST, and render OpenGL through Mesa's software GLX. The VST3 host test embeds
# the plug-in in a GTK3 host window too.
test_packages=(
    googletest libgtest-dev libbenchmark-dev
    fonts-dejavu-core fonts-liberation xvfb openbox x11-utils libxtst-dev
    libgl1-mesa-dri libglx-mesa0 libgtk-3-dev
)

# The sanitizer build of the tests and the fuzz targets: Debian's clang with its sanitizer and
# libFuzzer runtimes, and its symbolizer for readable reports.
sanitizer_test_packages=(
    clang-14 libclang-rt-14-dev llvm-14
)

# The Windows test host runs under wine64.
windows_test_packages=(
    wine wine64
)

jobs=${SOSTRA_JOBS:-$(nproc 2>/dev/null || echo 2)}

windows_toolchain="$root/cmake/mingw-w64-x86_64.cmake"
mingw_deps="$root/build/mingw-deps"

# Reads --linux-only / --windows-only into build_linux and build_windows.
parse_platform_options() {
    build_linux=1
    build_windows=1
    for option in "$@"; do
        case "$option" in
            --linux-only)   build_windows=0 ;;
            --windows-only) build_linux=0 ;;
            *) echo "Unknown option: $option (use --linux-only or --windows-only)" >&2; exit 2 ;;
        esac
    done
    if [ "$build_linux" -eq 0 ] && [ "$build_windows" -eq 0 ]; then
        echo "--linux-only and --windows-only exclude each other" >&2
        exit 2
    fi
}
