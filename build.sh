#!/usr/bin/env bash
# Set-up, build and run for a fresh Debian machine.
#   ./build.sh demo   install the needed packages, build, compile the bundled
#                     example to a HEX file and run it in the test simulator
#                     (as far as the tool chain goes)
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
          llvm-15-tools llvm libelf-dev libtclap-dev libzip-dev zip unzip
          bison binutils srecord csmith clang gcc-multilib tidy)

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

# Stops the demo when a sanitizer reported a fault in a log.
sanitizer_check() {
  if grep -q -e 'ERROR: LeakSanitizer' -e 'ERROR: AddressSanitizer' -e 'runtime error:' "$1"; then
    echo "a sanitizer reported a fault (above)" >&2
    exit 1
  fi
}

# Compiles examples/blink.c for the 18F2A64 with zv8-cc to a HEX file and
# an ELF file, shows the memory summary and the ELF file's sections, and
# runs the HEX file in the test simulator, showing the toggle count and
# port B.  A build that the tool chain cannot
# finish yet shows its messages and where it stopped.
demo() {
  local ver kor out sim log status=0
  ver=$(ls -d "$BUILD_DIR"/zv8/v*/ | head -n 1)
  ver=${ver%/}
  kor="$ver/kor"
  out="$BUILD_DIR/demo"
  sim="$BUILD_DIR/tests/bin/zvsim"
  rm -rf "$out"
  mkdir -p "$out"
  log="$out/compile.log"
  echo "installation tree: $ver"
  echo "zv8-cc -mcpu=18F2A64 -std=c90 -msummary=mem -o $out/blink.hex examples/blink.c"
  "$ver/bin/zv8-cc" -mcpu=18F2A64 -std=c90 -msummary=mem -o "$out/blink.hex" examples/blink.c \
    > "$log" 2>&1 || status=$?
  cat "$log"
  sanitizer_check "$log"
  if [ "$status" -ne 0 ] || [ ! -f "$out/blink.hex" ]; then
    echo "the tool chain stops here (zv8-cc status $status); README.md says what it does not do yet"
    return 0
  fi
  # The default output also makes the ELF file with the debugging
  # information a debugger reads.
  if [ -f "$out/blink.elf" ]; then
    echo "readelf --section-headers --wide $out/blink.elf"
    readelf --section-headers --wide "$out/blink.elf"
  fi
  echo "zvsim --chip=18F2A64 --sym=$out/blink.sym --dump=_blinks:1 --dump=LATB:1 --dump=TRISB:1 $out/blink.hex"
  "$sim" --chip=18F2A64 --chipinfo="$kor/dat/korc-18.ini" --sym="$out/blink.sym" \
    --dump=_blinks:1 --dump=LATB:1 --dump=TRISB:1 "$out/blink.hex"
}

case "${1:-}" in
  build) build ;;
  demo)  build; demo ;;
  test)  build; cd "$BUILD_DIR"; ctest --output-on-failure -j"$(nproc)" ;;
  *) echo "usage: $0 demo|test|build" >&2; exit 2 ;;
esac
