#!/usr/bin/env bash
# Cross-builds the module, the reference host, the CLI and every test as 64-bit Windows programs
# (MinGW-w64), checks that the DLL exports exactly its four entry points and that nothing imports a
# MinGW runtime DLL, then runs the tests under Wine. Installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QVALEA_JOBS:-$(nproc)}
build=build/windows

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

objdump=x86_64-w64-mingw32-objdump
exports=$("$objdump" -p "$build/qvalea.dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/\[ *[0-9]+\]/ {print $NF}' | sort | tr '\n' ' ')
if [ "$exports" != "qvalea qvextent qvextver qvvercn1 " ]; then
  echo "qvalea.dll exports '$exports', expected exactly qvalea qvextent qvextver qvvercn1" >&2
  exit 1
fi
for binary in "$build"/*.dll "$build"/*.exe; do
  foreign=$("$objdump" -p "$binary" | awk '/DLL Name:/ {print $3}' |
    grep -viE '^(kernel32|msvcrt|advapi32|user32|ws2_32|bcrypt|ntdll|shell32|ole32)\.dll$' || true)
  if [ -n "$foreign" ]; then
    echo "$binary imports non-system DLLs: $foreign" >&2
    exit 1
  fi
done

ctest --preset windows

# The CLI loads the DLL under Wine the way a host does.
cmake/wine-run.sh "$PWD/$build/wineprefix" "$build/qvrand.exe" info
