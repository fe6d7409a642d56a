#!/bin/sh
# Set-up for a fresh Debian 12 machine.
#   ./setup.sh play   installs what is missing, builds the game and starts it
#   ./setup.sh test   installs what is missing, builds and runs every test, also under the
#                     address and undefined-behaviour sanitizers
set -eu
cd "$(dirname "$0")"

PACKAGES="build-essential cmake pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libmpg123-dev libpng-dev libfontconfig-dev libimgui-dev libgtest-dev libgmock-dev libbenchmark-dev
  libenet-dev lame fonts-dejavu-core fonts-liberation2 dpkg-dev file"
TEST_PACKAGES="xvfb xauth xdotool x11-utils imagemagick sox libsox-fmt-mp3 python3 xfonts-base
  lintian desktop-file-utils appstream"

install() {
  missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}

build() {  # build folder, extra cmake options...
  dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$(nproc)"
}

case "${1:-}" in
  play)
    install $PACKAGES
    build build
    cd build/game && exec ./tillo
    ;;
  test)
    install $PACKAGES $TEST_PACKAGES
    build build
    ctest --test-dir build --output-on-failure -j 2
    build build-sanitize -DTILLO_SANITIZE=ON -DTILLO_BENCHES=OFF
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
      ctest --test-dir build-sanitize --output-on-failure -j 2 -LE slow
    ;;
  *)
    echo "usage: $0 play|test" >&2
    exit 2
    ;;
esac
