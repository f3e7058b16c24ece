#!/usr/bin/env bash
# Installs what QUELD needs on Debian 12 (as root). A second run skips what is there.
set -euo pipefail

packages=(juce-modules-source juce-tools cmake ninja-build g++ pkg-config libgtest-dev
          libasound2-dev libjack-jackd2-dev libfreetype-dev libx11-dev libxrandr-dev libxinerama-dev libxext-dev
          libxcursor-dev libxrender-dev libjpeg-dev libpng-dev zlib1g-dev
          libflac-dev libvorbis-dev libogg-dev xvfb xauth ccache sox python3-mido
          clang libclang-rt-14-dev
          fonts-dejavu-core xdotool x11-utils imagemagick patch)
if [ "${QUELD_WINDOWS:-0}" = 1 ]; then
    packages+=(g++-mingw-w64-x86-64-posix wine wine64 libz-mingw-w64-dev imagemagick x11-utils dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
