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
mkdir -p build/fuzz/artifacts build/fuzz/dict
targets=(build/fuzz/fuzz/fuzz_*)
# Each target's dictionary: seeds, keys, state fields and names from the tables.
build/fuzz/fuzz/make_dictionaries build/fuzz/dict "${targets[@]##*/}"
for target in "${targets[@]}"; do
  name=$(basename "$target")
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  echo "== $name ($seconds s)"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -dict=build/fuzz/dict/"$name".dict -artifact_prefix=build/fuzz/artifacts/"$name"- \
    "$work" "fuzz/corpus/$name" 2>&1 | tail -n 12
done
echo "fuzzing: passed"
