#!/usr/bin/env bash
# Builds the module, qvrand and what `cmake --install build/default` installs (the C++ library, the
# manual page and the bash completion), then runs the main job through the loaded module.
# QVALEA_JOBS sets the number of parallel build jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QVALEA_JOBS:-$(nproc)}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target qvrand qvalea qvalea_streams qvrand_manual
./build/default/qvrand randperm --seed 20240601 --calls 3 1 2 3 4 5 6 7 8 9 10
