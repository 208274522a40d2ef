# Shared by build.sh and test.sh.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build_packages=(
    g++ cmake ninja-build ccache pkg-config file
    juce-modules-source juce-tools
    libasound2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev libgl-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
)

# The GUI tests paint text in the default sans-serif face and open one real window on a
# private X server with a window manager.
test_packages=(
    googletest libgtest-dev libbenchmark-dev
    fonts-dejavu-core xvfb openbox
)

jobs=$(nproc 2>/dev/null || echo 2)
