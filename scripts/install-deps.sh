#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine (as root).
set -euo pipefail
packages=(cmake g++ make git googletest libgtest-dev libgmock-dev libbenchmark-dev
          librandom123-dev libpcg-cpp-dev libmurmurhash-dev libboost-dev libboost-math-dev libgsl-dev pkgconf
          clang libclang-rt-14-dev
          g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine64
          dieharder libmpfr-dev python3-mpmath man-db groff-base
          python3-dev python3-venv python3-numpy pybind11-dev python3-setuptools python3-wheel python3-pip
          python3-pytest python3-dask python3-distributed)
# One group per line below: what each part of CI needs beyond the list above.
packages+=(python3-matplotlib python3-scipy)  # scripts/make_figures.py
packages+=(mypy)  # the type check of the Python stubs (scripts/python.sh)
packages+=(python3-pandas python3-sklearn)  # numpy's clients the Python tests hold the package to (pandas, sklearn; scipy above)
packages+=(gsl-bin)  # bench/cli_speed.sh: gsl-randist, the peer of qvrand draw's text output
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
