#!/usr/bin/env bash
# Builds the module and the reference host, then runs the main job through the loaded module.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target qvrand qvalea
./build/default/qvrand randperm --seed 20240601 --calls 3 1 2 3 4 5 6 7 8 9 10
