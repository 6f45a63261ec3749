#!/usr/bin/env bash
# The README's run command: installs what is missing, builds the instrument emulator and Reaction,
# serves the emulator in the background as a perimeter with a simulated patient, and starts Reaction
# with its port COM1 on the emulator. The emulator's log goes to build/emulator.log; it ends with
# Reaction.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target varnex-emulator Reaction

log=build/emulator.log
build/emulator/varnex-emulator --patient 250,650,10 "$@" >"$log" &
emulator=$!
trap 'kill "$emulator" 2>/dev/null || true' EXIT

device=""
for _ in $(seq 1 100); do
  device="$(sed -n 's/.*listening on \(\/[^ ]*\).*/\1/p' "$log" | head -n 1)"
  [ -n "$device" ] && break
  sleep 0.05
done
if [ -z "$device" ]; then
  echo "The emulator did not start; see $log" >&2
  exit 1
fi
echo "Emulator on $device (log: $log); starting Reaction with COM1 there."
VARNEX_COM1="$device" build/reaction/Reaction
