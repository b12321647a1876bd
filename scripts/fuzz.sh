#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time from its seed corpus.
#   scripts/fuzz.sh            about 15 seconds per target (what CI runs)
#   scripts/fuzz.sh 600        ten minutes per target, by hand
# New inputs go to build/fuzz/corpus/<target>; a crash leaves its input in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${QVALEA_JOBS:-$(nproc)}"
mkdir -p build/fuzz/artifacts
for target in build/fuzz/fuzz/fuzz_*; do
  name=$(basename "$target")
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  echo "== $name ($seconds s)"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/artifacts/"$name"- "$work" "fuzz/corpus/$name" 2>&1 | tail -n 12
done
echo "fuzzing: passed"
