#!/usr/bin/env bash
# Installs what is missing, checks the house style, builds everything (a release build and a
# sanitizer build of the engine and instrument core), fuzzes, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
# The house style first: a file clang-format 14 would change fails the run.
bash scripts/check-format.sh
jobs="$(nproc)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEX_SANITIZE=ON -DVARNEX_UI=OFF
cmake --build build-asan -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Fuzz targets (scripts/fuzz-targets.sh): side by side, each replays its seeds and then runs a fixed
# number of inputs from a fixed start, so the same code always gets the same verdict. A finding is
# saved in build-fuzz/<name>/; scripts/fuzz.sh searches open-ended and keeps what it finds as seeds.
source scripts/fuzz-targets.sh
build_fuzz_targets
fuzz_in_ci() {
  local name=$1 max_len=$2 runs=$3
  shift 3
  run_fuzz_target "$name" "$max_len" "$@" -seed=1 -runs="$runs" -artifact_prefix="build-fuzz/$name/" || return 1
  echo "fuzz $name: $(grep -o '^Done [0-9]* runs' "build-fuzz/$name/log"), no finding"
}
for_each_fuzz_target fuzz_in_ci

# Every test; the release run comes last, so its summary closes the output.
ctest --test-dir build-asan --output-on-failure -j "$jobs" </dev/null
ctest --test-dir build --output-on-failure -j "$jobs" </dev/null
