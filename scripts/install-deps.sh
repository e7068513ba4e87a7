#!/usr/bin/env bash
# Installs every Debian package needed to build and test Tarvo2. Safe to run repeatedly:
# it only calls apt when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  # the checked builds: sanitizers and libFuzzer
  clang libclang-rt-14-dev
  # the code's formatter (.clang-format is written for Debian 12's clang-format 14)
  clang-format
  juce-modules-source juce-tools
  # codec and image libraries that Debian's JUCE leaves out
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  # JUCE's Linux GUI and audio back ends
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev
  libgl-dev
  # tests, benchmarks and a display for editor screenshots
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth scrot openbox x11-xserver-utils
  # the on-screen tests click and type as a user would, through XTest
  libxtst-dev
  # the embedded bold font
  fonts-dejavu-core
  # the editor's pictures are drawn at build time (resources/art) in the Play font, also embedded
  python3 python3-cairo python3-numpy fontconfig fonts-play
  # loudness (EBU R128: integrated, range, true peak) in tarvo2-render's reports
  libebur128-dev
  # speech for measuring the factory presets (scripts/measure-presets.sh)
  espeak-ng
  # packaging, and the hosts that are not JUCE: lilv (lv2info, our lilv host) and Ardour 7
  dpkg-dev lilv-utils liblilv-dev libsndfile1-dev ardour
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
