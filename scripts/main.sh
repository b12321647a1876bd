#!/usr/bin/env bash
# Builds the module and the reference host, then runs the main job through the loaded module.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target qvrand qvalea
./build/default/qvrand info
