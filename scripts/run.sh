#!/usr/bin/env bash
# The README's run command: installs what is missing, builds the instrument emulator and serves it
# in the foreground until Ctrl-C. It prints the device it listens on and how to point a program at it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target varnex-emulator
exec build/emulator/varnex-emulator "$@"
