#!/usr/bin/env bash
# Runs a Windows program under Wine with a private prefix: wine-run.sh PREFIX PROGRAM [ARGS...].
# CTest and gtest discovery call it as the cross-compiling emulator. The prefix is created on first
# use (once, under a lock, so parallel tests do not race), without Mono/Gecko and without any display.
set -euo pipefail
prefix=$(realpath -m "$1")
shift
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=${QVALEA_WINE:-/usr/lib/wine/wine64}
wineserver=${QVALEA_WINESERVER:-/usr/lib/wine/wineserver64}

if [ ! -e "$prefix/.qvalea-ready" ]; then
  mkdir -p "$prefix"
  (
    flock 9
    if [ ! -e "$prefix/.qvalea-ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      "$wineserver" -w
      touch "$prefix/.qvalea-ready"
    fi
  ) 9>"$prefix.lock"
fi

exec "$wine" "$@"
