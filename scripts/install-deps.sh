#!/usr/bin/env bash
# Installs the Debian packages Tarvo2 needs. Safe to run repeatedly: it only calls apt when
# something is missing.
#   scripts/install-deps.sh           what ./scripts/main.sh needs: configure and build every
#                                     target of build/ (plug-ins, tools, unit tests, benchmarks)
#                                     and run tarvo2-render
#   scripts/install-deps.sh --tests   that, plus what the test gate and the measuring scripts
#                                     run (scripts/test.sh calls it so)
set -euo pipefail

case "${1:-}" in
    "") with_tests=0 ;;
    --tests) with_tests=1 ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

packages=(
  build-essential cmake ninja-build pkg-config ccache
  juce-modules-source juce-tools
  # codec and image libraries that Debian's JUCE leaves out
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  # JUCE's Linux GUI and audio back ends
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev
  libgl-dev
  # a system font for the text JUCE draws (the renderer's plot)
  fonts-dejavu-core
  # the editor's pictures are drawn at build time (resources/art) in the Play font, also embedded
  python3 python3-cairo python3-numpy fontconfig fonts-play
  # the audio files tarvo2-render reads and writes, and the loudness meter (EBU R128) the
  # tests and benchmarks hold its own to
  libebur128-dev libsndfile1-dev
  # the unit tests and benchmarks are part of every build; the on-screen tests link XTest
  libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev
)

if ((with_tests)); then
  packages+=(
    # the checked builds: sanitizers and libFuzzer
    clang libclang-rt-14-dev
    # the code's formatter (.clang-format is written for Debian 12's clang-format 14)
    clang-format
    # a virtual display for the editor checks and screenshots
    xvfb xauth scrot openbox x11-xserver-utils
    # packaging, and the hosts that are not JUCE: lilv (lv2info, our lilv host, which the build
    # adds once lilv is there) and Ardour 7
    dpkg-dev lilv-utils liblilv-dev ardour
    # Debian's checks of the package (scripts/gate/host-checks.sh)
    lintian
    # speech for measuring the factory presets (scripts/measure/measure-presets.sh)
    espeak-ng
  )
fi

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
