#!/usr/bin/env bash
# Installs the default build (the static library) and a build with BUILD_SHARED_LIBS=ON (the shared
# library, versioned soname) into private prefixes, and builds the example consumer against each from a
# separate build, through the CMake package and through pkg-config, as C++23 and, through CMake, with no
# standard asked for (the package's usage requirement gives C++20). pkg-config's flags carry no -std=,
# so the consumer's own standard stands. Every consumer must print the same. Then runs the command-line
# example with the installed qvrand.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QVALEA_JOBS:-$(nproc)}
static_prefix=$PWD/build/install
shared_prefix=$PWD/build/install-shared
rm -rf "$static_prefix" "$shared_prefix" build/consumer build/consumer-*
mkdir -p build/consumer
cmake --install build/default --prefix "$static_prefix" >/dev/null
cmake -S . -B build/package-shared -DBUILD_SHARED_LIBS=ON -DQVALEA_BUILD_TESTS=OFF -DQVALEA_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/package-shared -j "$jobs" >/dev/null
cmake --install build/package-shared --prefix "$shared_prefix" >/dev/null
soname=$(objdump -p "$shared_prefix"/lib/libqvalea_streams.so | awk '/SONAME/ {print $2}')
version=$(sed -n 's/^project(qvalea VERSION \([0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
[ "$soname" = "libqvalea_streams.so.$version" ] || { echo "soname '$soname', not libqvalea_streams.so.$version" >&2; exit 1; }
[ ! -e "$shared_prefix"/lib/libqvalea_streams.a ] || { echo "the shared install holds the static library" >&2; exit 1; }

cmake_consumer() {  # name prefix [standard]
  cmake -S examples/consumer -B "build/consumer-$1" -DCMAKE_PREFIX_PATH="$2" ${3:+-DCMAKE_CXX_STANDARD=$3} >/dev/null
  cmake --build "build/consumer-$1" -j "$jobs" >/dev/null
  "./build/consumer-$1/consumer" >"build/consumer/$1.out"
}
pkgconfig_consumer() {  # name prefix [--static]
  local flags
  flags=$(PKG_CONFIG_PATH="$2/lib/pkgconfig" pkg-config --cflags --libs ${3:-} qvalea)
  case " $flags " in *" -std="*) echo "pkg-config's flags ask for a standard: $flags" >&2; exit 1 ;; esac
  # shellcheck disable=SC2086
  g++ -std=c++23 examples/consumer/main.cpp $flags -Wl,-rpath,"$2/lib" -o "build/consumer/$1"
  "./build/consumer/$1" >"build/consumer/$1.out"
}
cmake_consumer static "$static_prefix"
cmake_consumer static-cxx23 "$static_prefix" 23
cmake_consumer shared-cxx23 "$shared_prefix" 23
ldd build/consumer-shared-cxx23/consumer | grep -q "libqvalea_streams.so.$version" ||
  { echo "the CMake consumer of the shared package does not load the shared library" >&2; exit 1; }
pkgconfig_consumer pkgconfig-static "$static_prefix" --static
pkgconfig_consumer pkgconfig-shared "$shared_prefix"
ldd build/consumer/pkgconfig-shared | grep -q "libqvalea_streams.so.$version" ||
  { echo "the pkg-config consumer of the shared package does not load the shared library" >&2; exit 1; }
for out in static-cxx23 shared-cxx23 pkgconfig-static pkgconfig-shared; do
  cmp build/consumer/static.out "build/consumer/$out.out"
done
bash examples/cli/tour.sh "$static_prefix/bin/qvrand" >build/consumer/tour.out
# The quick starts of docs/README.md: the shell one with the installed qvrand, the C++ one as a user
# builds it through pkg-config.
(cd build/consumer && QVRAND="$static_prefix/bin/qvrand" bash ../../examples/quickstart/shell.sh >quickstart-shell.out)
quickstart_flags=$(PKG_CONFIG_PATH="$static_prefix/lib/pkgconfig" pkg-config --cflags --libs --static qvalea)
# shellcheck disable=SC2086
g++ -std=c++20 examples/quickstart/first_stream.cpp $quickstart_flags -o build/consumer/quickstart
./build/consumer/quickstart >build/consumer/quickstart.out
echo "package check: passed"
