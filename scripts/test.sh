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

# Fuzz targets: clang's libFuzzer under ASan and UBSan, each for a bounded time from its seeds.
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEX_SANITIZE=ON -DVARNEX_UI=OFF
cmake --build build-fuzz -j "$jobs" --target expression_fuzz
mkdir -p build-fuzz/corpus/expression
build-fuzz/fuzz/expression_fuzz build-fuzz/corpus/expression fuzz/expression_seeds \
  -max_total_time=60 -max_len=512 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 </dev/null
cmake --build build-fuzz -j "$jobs" --target table_fuzz
mkdir -p build-fuzz/corpus/table
build-fuzz/fuzz/table_fuzz build-fuzz/corpus/table fuzz/table_seeds \
  -max_total_time=60 -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 </dev/null

# Every test; the release run comes last, so its summary closes the output.
ctest --test-dir build-asan --output-on-failure -j "$jobs" </dev/null
ctest --test-dir build --output-on-failure -j "$jobs" </dev/null
