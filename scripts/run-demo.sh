#!/usr/bin/env bash
# Installs what is missing, builds the programs the demo runs (the module, the relay it
# starts, the host simulator and the demo data tool) and runs the module on the demo data
# under Wine: on the user's display, or on Xvfb with a screenshot when there is none.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

win_build=${GLAS_WIN_BUILD:-$root/build/win}
cmake -S "$root" -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
cmake --build "$win_build" -j "$(nproc)" --target glascalc pipesrv glashost demodata

had_display=${DISPLAY:-}
source "$root/scripts/wine-env.sh"
wine_env_start "$win_build"

# Without a display of the user's the run is on Xvfb: the simulator acts as the user, saves
# a screenshot of the dialog with the document and takes the pages over.
if [[ -z "$had_display" ]]; then export GLAS_DEMO_SCREENSHOT="$win_build/demo-screenshot.bmp"; fi
exec_rc=0
"$root/tools/demo/run-demo-under-wine.sh" "$win_build" || exec_rc=$?
if [[ -n "${GLAS_DEMO_SCREENSHOT:-}" && -f "$GLAS_DEMO_SCREENSHOT" ]]; then
  echo "screenshot: $GLAS_DEMO_SCREENSHOT"
fi
exit "$exec_rc"
