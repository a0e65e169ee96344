#!/usr/bin/env bash
# Runs a Windows executable under Wine with the build folder's private prefix.
# Used as CMAKE_CROSSCOMPILING_EMULATOR, so CTest starts every test through it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${GLAS_BUILD_DIR:?GLAS_BUILD_DIR must name the Windows build folder}"
export WINEPREFIX="$GLAS_BUILD_DIR/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINESERVER=/usr/lib/wine/wineserver64
if [[ "${GLAS_GTEST:-}" != 1 ]]; then
  exec /usr/lib/wine/wine64 "$@"
fi
# A test program: Wine does not always turn a crash into a failing exit code, so the run
# counts only when the program also printed its summary of passed tests and no failure.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
/usr/lib/wine/wine64 "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
if [[ $rc -ne 0 ]]; then
  exit "$rc"
fi
if ! grep -aEq '^\[  PASSED  \] [0-9]+ test' "$log" || grep -aEq '^\[  FAILED  \]' "$log"; then
  echo "wine-run: the test program ended without reporting all its tests passed" >&2
  exit 1
fi
