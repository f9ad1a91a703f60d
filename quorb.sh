#!/usr/bin/env bash
# Set-up, build and run in one step on Debian 12:
#   ./quorb.sh run [game folder]   install what is missing, build the program,
#                                  install it into dist/ and run it from there
#   ./quorb.sh test [ctest args]   install what is missing, build everything,
#                                  run every test (plain build, then under the
#                                  sanitizers)
# Both are safe to run again: packages already present are not reinstalled
# and the builds are incremental. QUORB_JOBS=N sets how many build jobs (and
# test processes) run at once; the default is every core (nproc). The user's data (dist/portdata) is never
# inside build/, so deleting build/ for a clean rebuild keeps it.
set -euo pipefail

# A game folder given relative to where the user stands must survive the cd
# into the source tree below.
if [ "${1:-}" = run ] && [ $# -ge 2 ] && [ -n "$2" ] && [ -d "$2" ]; then
  game_dir=$(cd "$2" && pwd)
  set -- run "$game_dir" "${@:3}"
fi
if [ -n "${QUORB_DIR:-}" ] && [ -d "$QUORB_DIR" ]; then
  QUORB_DIR=$(cd "$QUORB_DIR" && pwd)
  export QUORB_DIR
fi
cd "$(dirname "$0")"

# zenity is the folder chooser of the launcher's IMPORT (kdialog, where it is
# installed, is the second choice). fonts-liberation2 holds the faces the
# game's text is drawn and measured with (DejaVu stands in without them).
PACKAGES=(build-essential cmake pkg-config libsdl2-dev libstb-dev libgtest-dev libgmock-dev
          libbenchmark-dev libucl-dev zlib1g-dev libgl-dev libgles-dev libegl-dev libegl-mesa0
          libgl1-mesa-dri xvfb xauth fonts-liberation2 fonts-dejavu-core vorbis-tools locales python3 zenity)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages: ${missing[*]}" >&2
      echo "Install them as root (apt-get install ${missing[*]}) or install sudo, then run this again." >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  # env: sudo drops the caller's environment, so the front end is set inside it.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# How many build jobs (and test processes) run at once: QUORB_JOBS, a whole
# number from 1 up, else every core. Anything else stops before any work.
build_jobs() {
  local j=${QUORB_JOBS:-}
  if [ -z "$j" ]; then
    nproc 2>/dev/null || echo 4
  elif [[ $j =~ ^[1-9][0-9]{0,3}$ ]]; then
    echo "$j"
  else
    echo "QUORB_JOBS must be a whole number of build jobs from 1 up, not \"$j\"." >&2
    return 2
  fi
}
jobs=$(build_jobs)

# The build's own chatter (one line per object, "Built target" per target,
# directory changes) becomes one progress line: updated in place on a
# terminal, every quarter elsewhere. Everything else the build prints
# (compiler errors and warnings, make's failures) comes through as it is.
quiet_build() {  # quiet_build DIR [cmake --build options...]
  local dir=$1; shift
  local tty=0
  [ -t 1 ] && tty=1
  cmake --build "$dir" -j "$jobs" "$@" 2>&1 | awk -v tty="$tty" -v dir="$dir" '
    function progress(p) {
      if (tty) { printf "\r  building %s: %3d%%", dir, p; open = 1 }
      else if (p >= mark) { printf "  building %s: %d%%\n", dir, p; while (mark <= p) mark += 25 }
      fflush()
    }
    BEGIN { mark = 25 }
    /^\[ *[0-9]+%\]/ { match($0, /[0-9]+%/); progress(substr($0, RSTART, RLENGTH - 1) + 0); next }
    /^\[[0-9]+\/[0-9]+\]/ { split(substr($0, 2), n, /[\/\]]/); progress(int(100 * n[1] / n[2])); next }
    /^(Scanning dependencies|Consolidate compiler generated|g?make(\[[0-9]+\])?: (Entering|Leaving|Nothing to be done))/ { next }
    { if (open) { printf "\n"; open = 0 } print; fflush() }
    END { if (open) printf "\n" }'
}

configure() {  # configure DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

build() {  # build DIR [cmake options...]: everything (the program, tests, benchmarks)
  configure "$@"
  quiet_build "$1"
}

# Until the program moved into dist/ it ran from build/ and kept the user's
# data in build/portdata, where a clean rebuild deletes it. The first run of
# the new layout moves that folder over, once: only while dist/portdata does
# not exist yet, so nothing there is ever overwritten. A build/portdata that
# holds only the fonts the old build copied there has nothing to move.
move_old_portdata() {
  local old=build/portdata new=dist/portdata
  [ -d "$old" ] && [ ! -e "$new" ] && [ ! -L "$new" ] || return 0
  [ -n "$(ls -A "$old" | grep -vx fonts || true)" ] || return 0
  mkdir -p dist
  mv "$old" "$new"
  echo "Your data (imported game, saves, high scores, settings) moved from build/portdata to dist/portdata."
}

mode=${1:-}
case "$mode" in
  run)
    shift
    # Without a display the launcher would run invisibly until killed.
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
      echo "No display to open the game window on (DISPLAY and WAYLAND_DISPLAY are unset): run it from a desktop session." >&2
      exit 1
    fi
    install_missing
    move_old_portdata
    configure build
    # Only the program and what it links; the tests and benchmarks are built by ./quorb.sh test.
    quiet_build build --target quorb
    cmake --install build --prefix "$PWD/dist" >/dev/null
    exec ./dist/quorb "$@"
    ;;
  test)
    shift
    install_missing
    # Headless: SDL's dummy audio, and an X server of our own when there is no display.
    export SDL_AUDIODRIVER=dummy
    headless=()
    if [ -z "${DISPLAY:-}" ]; then
      headless=(xvfb-run -a -s "-screen 0 1920x1080x24")
    fi
    build build
    (cd build && "${headless[@]}" ctest -j "$jobs" --output-on-failure "$@")
    # The host code once more under AddressSanitizer and UndefinedBehaviorSanitizer.
    build build-asan -DQUORB_SANITIZE=ON -DQUORB_BENCH=OFF
    (cd build-asan && ASAN_OPTIONS=detect_leaks=0:allow_user_segv_handler=1 \
       "${headless[@]}" ctest -j "$jobs" --output-on-failure "$@")
    # The suites that run threads (the mixer and music fed from the audio
    # thread, the importer's worker), once more under ThreadSanitizer; only
    # those test programs are built there.
    # halt_on_error makes a reported race fail its test.
    # ThreadSanitizer's memory layout does not fit kernels that randomise
    # mappings with more than 28 bits; there the tests run without address
    # randomisation (setarch -R needs no privileges).
    norand=()
    if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ]; then
      norand=(setarch "$(uname -m)" -R)
    fi
    build build-tsan -DQUORB_TSAN=ON -DQUORB_BENCH=OFF
    # Mesa's software renderer draws on the calling thread (LP_NUM_THREADS=0):
    # its own worker threads are outside what the sanitizer can judge, and
    # the suppressions cover what the driver does on ours.
    (cd build-tsan && LP_NUM_THREADS=0 \
       TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/../tests/tsan.supp" \
       "${norand[@]}" "${headless[@]}" ctest -j "$jobs" --output-on-failure "$@")
    ;;
  *)
    echo "usage: $0 run [game folder] | $0 test [ctest arguments]" >&2
    exit 2
    ;;
esac
