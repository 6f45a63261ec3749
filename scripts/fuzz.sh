#!/usr/bin/env bash
# scripts/fuzz.sh [minutes]: the open-ended search CI does not do. Builds the fuzz targets, runs every
# one side by side for that long (10 minutes if not given) from a random start, and moves whatever
# they find (crash-, leak-, timeout- and oom- files) into the target's fuzz/<name>_seeds, so that CI
# replays it from then on. A target stops at its first finding; any finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
bash scripts/install-packages.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

source scripts/fuzz-targets.sh
build_fuzz_targets
search() {
  local name=$1 max_len=$2
  shift 3
  local found=0 file
  run_fuzz_target "$name" "$max_len" "$@" -max_total_time=$((minutes * 60)) -artifact_prefix="build-fuzz/$name/" ||
    found=1
  for file in "build-fuzz/$name"/{crash,leak,timeout,oom}-*; do
    [ -e "$file" ] || continue
    mkdir -p "fuzz/${name}_seeds"
    mv "$file" "fuzz/${name}_seeds/"
    echo "fuzz $name: saved fuzz/${name}_seeds/${file##*/} (see build-fuzz/$name/log)"
  done
  [ "$found" -eq 0 ] && echo "fuzz $name: $(grep -o '^Done [0-9]* runs' "build-fuzz/$name/log"), no finding"
  return "$found"
}
echo "Fuzzing every target for $minutes minutes"
for_each_fuzz_target search
