#!/usr/bin/env bash
# The shell quick start of docs/README.md, run by CI with the installed qvrand (QVRAND=path).
set -euo pipefail
qvrand() { "${QVRAND:-qvrand}" "$@"; }
# --- quick start
qvrand draw --seed 7 -n 3 normal 100 15          # three normals of mean 100 and sd 15
qvrand draw --seed 7 -n 3 --digits 6 normal 100 15   # the same values, 6 digits
qvrand draw --seed 3 -n 10 integers 1 7          # ten dice
qvrand shuf --seed 1 -i 1-49 -n 6                # six lottery numbers, as GNU shuf takes options
printf 'new york\nlos angeles\nst louis\n' | qvrand shuf --seed 8   # lines kept byte for byte
qvrand randperm --seed 42 1 2 3 4 5 6 7 8 9 10   # the host's RANDPERM through the loaded module
qvrand draw --method FRY4X64 --seed 7 --key 2 -n 2 uniform   # worker 2's own stream
qvrand raw --method PCG64I --seed 1 --bytes 1e6 >words.bin   # raw words for test suites
# --- end
rm -f words.bin
