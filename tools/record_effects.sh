#!/usr/bin/env bash
# Records the effects of the game-code tests again (see tests/kit/effects.h):
# runs each watched test program with QUORB_RECORD_EFFECTS and replaces its
# tests/game/<folder>/recorded_effects.txt with what the passing tests left.
# Use it after a change that is meant to change what the game code does, and
# read the diff of the recorded files: it names every test whose effects moved.
#
#   tools/record_effects.sh [-B build-dir] [folder ...]
#
# Without folders, every folder that already has a recorded file. A program
# that fails leaves its recorded file as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [[ "${1:-}" == "-B" ]]; then build=$2; shift 2; fi
folders=("$@")
if [[ ${#folders[@]} -eq 0 ]]; then
  for f in tests/game/*/recorded_effects.txt; do folders+=("$(basename "$(dirname "$f")")"); done
fi
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
shards=4
status=0
for f in "${folders[@]}"; do
  prog="$build/tests/test_game_$f"
  if [[ ! -x "$prog" ]]; then echo "no test program $prog (build the tests first)" >&2; exit 1; fi
  tmp=$(mktemp -d)
  # The tests run in shards at once, each shard writing a file of its own.
  pids=()
  for ((k = 0; k < shards; k++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$k QUORB_RECORD_EFFECTS="$tmp/$k.txt" \
      "$prog" > "$tmp/$k.log" 2>&1 &
    pids+=($!)
  done
  failed=0
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  if [[ $failed -ne 0 ]]; then
    echo "test_game_$f failed; its recorded effects are left as they were (logs in $tmp)" >&2
    status=1
    continue
  fi
  out="tests/game/$f/recorded_effects.txt"
  {
    echo "# The effects each test of this folder leaves: digests of its calls, trace,"
    echo "# guest memory, log and presented frames (tests/kit/effects.h)."
    echo "# Written by tools/record_effects.sh; do not edit by hand."
    cat "$tmp"/[0-9]*.txt 2>/dev/null | LC_ALL=C sort
  } > "$out.new"
  mv "$out.new" "$out"
  rm -rf "$tmp"
  echo "$out: $(grep -vc '^#' "$out") tests"
done
exit $status
