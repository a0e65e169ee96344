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
exec /usr/lib/wine/wine64 "$@"
