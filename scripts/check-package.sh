#!/usr/bin/env bash
# Installs the default build into a private prefix and builds the example consumer against it from a
# separate build, once through the CMake package and once through pkg-config, then runs both. Neither
# build asks for C++20 itself: the package's usage requirements and flags must. Then runs the
# command-line example with the installed qvrand.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$PWD/build/install
rm -rf "$prefix" build/consumer
cmake --install build/default --prefix "$prefix" >/dev/null
cmake -S examples/consumer -B build/consumer -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build build/consumer -j "${QVALEA_JOBS:-$(nproc)}" >/dev/null
./build/consumer/consumer
flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs --static qvalea)
# shellcheck disable=SC2086
g++ examples/consumer/main.cpp $flags -o build/consumer/consumer-pkgconfig
./build/consumer/consumer-pkgconfig >build/consumer/pkgconfig.out
./build/consumer/consumer >build/consumer/cmake.out
cmp build/consumer/cmake.out build/consumer/pkgconfig.out
bash examples/cli/tour.sh "$prefix/bin/qvrand" >build/consumer/tour.out
echo "package check: passed"
