#!/usr/bin/env bash
# Set-up, build and run in one step on Debian 12:
#   ./quorb.sh run [game folder]   install what is missing, build, run the program
#   ./quorb.sh test                install what is missing, build, run every test
# Both are safe to run again: packages already present are not reinstalled
# and the builds are incremental.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake pkg-config libsdl2-dev libstb-dev libgtest-dev libgmock-dev
          libbenchmark-dev libucl-dev zlib1g-dev libgl-dev libgles-dev libegl-dev libegl-mesa0
          libgl1-mesa-dri xvfb xauth fonts-dejavu-core vorbis-tools)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 4)

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

mode=${1:-}
case "$mode" in
  run)
    shift
    install_missing
    build build
    exec ./build/quorb "$@"
    ;;
  test)
    install_missing
    build build
    # Headless: SDL's dummy audio, and an X server of our own when there is no display.
    export SDL_AUDIODRIVER=dummy
    run_tests() { (cd "$1" && ctest -j "$jobs" --output-on-failure "${@:2}"); }
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
      xvfb-run -a -s "-screen 0 1920x1080x24" bash -c "cd build && ctest -j $jobs --output-on-failure"
      # The host code once more under AddressSanitizer and UndefinedBehaviorSanitizer.
      build build-asan -DQUORB_SANITIZE=ON -DQUORB_BENCH=OFF
      xvfb-run -a -s "-screen 0 1920x1080x24" bash -c "cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest -j $jobs --output-on-failure"
    else
      run_tests build
      build build-asan -DQUORB_SANITIZE=ON -DQUORB_BENCH=OFF
      ASAN_OPTIONS=detect_leaks=0 run_tests build-asan
    fi
    ;;
  *)
    echo "usage: $0 run [game folder] | $0 test" >&2
    exit 2
    ;;
esac
