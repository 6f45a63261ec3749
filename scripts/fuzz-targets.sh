# The libFuzzer targets and how to build and run them, sourced by scripts/test.sh and scripts/fuzz.sh
# from the project folder. The targets are built by clang under ASan and UBSan in build-fuzz. A
# target's own seeds are in fuzz/<name>_seeds (every input that ever made it fail among them); the
# table targets start from the table seeds too. Each target works in build-fuzz/<name>: its log, its
# corpus, what it finds, and its temporary folder (TMPDIR), so a crashed run leaves nothing in /tmp.

# One line a target: name, longest input, inputs run in CI (seeds included), seeds of other targets.
# The counts fill about two minutes with all of them side by side; the slow targets get fewer.
fuzz_targets=(
  "expression 512 500000"
  "table 8192 80000"
  "ndx 4096 70000"
  "ntx 8192 65000"
  "cdx 16384 13000"
  "mdx 16384 60000"
  "cipher 8192 140000"
  "data_set 8192 16000 fuzz/table_seeds"
  "indexed_table 8192 16000 fuzz/table_seeds"
  "maintenance 8192 5000 fuzz/table_seeds"
  "settings 4096 40000"
  "block 2048 300000"
)

build_fuzz_targets() {
  local line names=()
  for line in "${fuzz_targets[@]}"; do
    names+=("${line%% *}_fuzz")
  done
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEX_SANITIZE=ON -DVARNEX_UI=OFF
  cmake --build build-fuzz -j "$(nproc)" --target "${names[@]}"
}

# run_fuzz_target <name> <max_len> <options...> <seed folders...>: one run of a target in a fresh
# build-fuzz/<name>, its chatter in build-fuzz/<name>/log; a finding prints the end of the log and fails.
run_fuzz_target() {
  local name=$1 max_len=$2
  shift 2
  local work="build-fuzz/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/tmp"
  if ! TMPDIR="$PWD/$work/tmp" "build-fuzz/fuzz/${name}_fuzz" "$work/corpus" "$@" -max_len="$max_len" \
      -timeout=10 -rss_limit_mb=2048 -reload=0 -print_final_stats=1 >"$work/log" 2>&1 </dev/null; then
    echo "fuzz $name: FAILED, the end of $work/log:"
    tail -n 60 "$work/log"
    return 1
  fi
}

# for_each_fuzz_target <command>: runs `<command> <name> <max_len> <runs> <seed folders...>` for every
# target side by side, at most nproc at once; fails if any of them failed. The names of those that
# failed are collected in a file: a background job's own status can be gone by the time it is waited for.
for_each_fuzz_target() {
  local command=$1 line name fields seeds failed=build-fuzz/failed-targets
  mkdir -p build-fuzz
  rm -f "$failed"
  for line in "${fuzz_targets[@]}"; do
    read -ra fields <<<"$line"
    name=${fields[0]}
    seeds=()
    [ -d "fuzz/${name}_seeds" ] && seeds=("fuzz/${name}_seeds")
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
      wait -n || true
    done
    { "$command" "$name" "${fields[1]}" "${fields[2]}" "${seeds[@]}" "${fields[@]:3}" || echo "$name" >>"$failed"; } &
  done
  wait
  [ ! -e "$failed" ]
}
