#!/usr/bin/env bash
# Installs what is missing, builds everything (a release build and a sanitizer build of the
# engine and instrument core), and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
jobs="$(nproc)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEX_SANITIZE=ON -DVARNEX_UI=OFF
cmake --build build-asan -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Fuzz targets: clang's libFuzzer under ASan and UBSan, each for 50 s from its seeds (ten minutes in
# all). A target's own seeds are in fuzz/<name>_seeds (every input that ever made it fail among
# them); the table targets start from the table seeds too. Their chatter goes to a log; a finding
# prints its end and fails the run.
fuzz_targets=(expression table ndx ntx cdx mdx cipher data_set indexed_table maintenance settings block)
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEX_SANITIZE=ON -DVARNEX_UI=OFF
cmake --build build-fuzz -j "$jobs" --target "${fuzz_targets[@]/%/_fuzz}"
fuzz() {
  local name=$1 max_len=$2
  shift 2
  local seeds=("$@")
  [ -d "fuzz/${name}_seeds" ] && seeds=("fuzz/${name}_seeds" "${seeds[@]}")
  mkdir -p "build-fuzz/corpus/$name"
  if ! "build-fuzz/fuzz/${name}_fuzz" "build-fuzz/corpus/$name" "${seeds[@]}" -max_total_time=50 \
      -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 >"build-fuzz/$name.log" 2>&1 </dev/null; then
    tail -n 60 "build-fuzz/$name.log"
    return 1
  fi
  echo "fuzz $name: $(grep -c . "build-fuzz/$name.log") log lines, no finding"
}
fuzz expression 512
fuzz table 8192
fuzz ndx 4096
fuzz ntx 8192
fuzz cdx 16384
fuzz mdx 16384
fuzz cipher 8192
fuzz data_set 8192 fuzz/table_seeds
fuzz indexed_table 8192 fuzz/table_seeds
fuzz maintenance 8192 fuzz/table_seeds
fuzz settings 4096
fuzz block 2048

# Every test; the release run comes last, so its summary closes the output.
ctest --test-dir build-asan --output-on-failure -j "$jobs" </dev/null
ctest --test-dir build --output-on-failure -j "$jobs" </dev/null
