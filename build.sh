#!/usr/bin/env bash
# Set-up, build and run for a fresh Debian machine.
#   ./build.sh demo   install the needed packages, build, and compile the
#                     bundled example as far as the tool chain goes
#   ./build.sh test   install the needed packages, build, run every test
#   ./build.sh build  only install and build
# BUILD_DIR (default: build) chooses the build directory; CMAKE_OPTIONS adds
# options to the configure step, for example
#   BUILD_DIR=build-sanitize CMAKE_OPTIONS="-DZV_WERROR=ON -DZV_SANITIZE=address;undefined" ./build.sh test
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}
read -r -a cmake_options <<< "${CMAKE_OPTIONS:-}"

packages=(g++ cmake ninja-build pkg-config python3 googletest libgtest-dev
          llvm-15-tools libelf-dev libtclap-dev libzip-dev zip unzip
          bison binutils srecord)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

build() {
  install_packages
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${cmake_options[@]+"${cmake_options[@]}"}
  cmake --build "$BUILD_DIR"
}

demo() {
  local ver kor out
  ver=$(ls -d "$BUILD_DIR"/zv8/v*/ | head -n 1)
  kor="$ver/kor"
  out="$BUILD_DIR/demo"
  mkdir -p "$out"
  echo "installation tree: $ver"
  local steps=0
  if [ -x "$kor/bin/cprep" ]; then
    "$kor/bin/cprep" -I"$kor/include" examples/blink.c "$out/blink.pre"
    echo "preprocessed: $out/blink.pre"; steps=1
  fi
  if [ -x "$kor/bin/vem" ] && [ $steps -eq 1 ]; then
    "$kor/bin/vem" --cfgdata="$kor/dat/cfgdata/18f2a64.cfgdata" "$out/blink.pre" "$out/blink.vem"
    echo "p-code: $out/blink.vem"; steps=2
  fi
  if [ $steps -eq 0 ]; then
    echo "no compiler stage is built yet; the installation tree holds:"
    find "$ver" -maxdepth 3 | sort
  fi
}

case "${1:-}" in
  build) build ;;
  demo)  build; demo ;;
  test)  build; cd "$BUILD_DIR"; ctest --output-on-failure -j"$(nproc)" ;;
  *) echo "usage: $0 demo|test|build" >&2; exit 2 ;;
esac
