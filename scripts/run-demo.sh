#!/usr/bin/env bash
# Installs what is missing, builds the Windows target and runs the module on the demo data
# under Wine: on the user's display, or on Xvfb with a screenshot when there is none.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

win_build=${GLAS_WIN_BUILD:-$root/build/win}
cmake -S "$root" -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/scripts/../cmake/mingw-w64-x86_64.cmake"
cmake --build "$win_build" -j "$(nproc)"

had_display=${DISPLAY:-}
source "$root/scripts/wine-env.sh"
wine_env_start "$win_build"

demo="$root/tools/demo/run-demo-under-wine.sh"
if [[ -x "$demo" ]]; then
  exec_rc=0
  # Without a display of the user's the run is on Xvfb: the simulator acts as the user, saves
  # a screenshot of the dialog with the document and takes the pages over.
  if [[ -z "$had_display" ]]; then export GLAS_DEMO_SCREENSHOT="$win_build/demo-screenshot.bmp"; fi
  "$demo" "$win_build" || exec_rc=$?
  exit "$exec_rc"
else
  echo "The module program is not built yet; the demo runs the runtime's own checks instead."
  exec_rc=0
  "$root/scripts/wine-run.sh" "$win_build/tests/platform/rtl/test_rtl_system.exe" || exec_rc=$?
fi
if [[ -z "$had_display" ]] && command -v import >/dev/null; then
  import -window root "$win_build/demo-screenshot.png" 2>/dev/null && echo "screenshot: $win_build/demo-screenshot.png"
fi
exit "$exec_rc"
