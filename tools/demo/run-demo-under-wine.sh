#!/usr/bin/env bash
# The module's main road under Wine: the demo data folder (when the demo-data program is
# built), the relay and the host simulator, which starts the module, hands it the host
# data once it has announced itself, prints every suite message it receives and closes it
# after a while. Expects the Wine environment of scripts/wine-env.sh to be started.
#
#   tools/demo/run-demo-under-wine.sh BUILD_FOLDER
#
# GLAS_DEMO_SCREENSHOT: when set, a screenshot of the display is saved there while the
# module is shown.
set -euo pipefail
build=${1:?usage: run-demo-under-wine.sh BUILD_FOLDER}
build=$(cd "$build" && pwd)
bin="$build/bin"
wine=/usr/lib/wine/wine64

winpath() { printf 'Z:%s' "${1//\//\\}"; }

for exe in glascalc.exe glashost.exe pipesrv.exe; do
  [[ -f "$bin/$exe" ]] || { echo "missing: $bin/$exe (build first)" >&2; exit 1; }
done

data="$build/demo"
mkdir -p "$data"
if [[ -f "$bin/demodata.exe" ]]; then
  echo "demo data: $data"
  "$wine" "$bin/demodata.exe" "$(winpath "$data")"
else
  echo "demo data: skipped (demodata.exe is not built)"
fi

if [[ -n "${GLAS_DEMO_SCREENSHOT:-}" ]] && command -v import >/dev/null; then
  (
    sleep 6
    import -window root "$GLAS_DEMO_SCREENSHOT" 2>/dev/null && echo "screenshot: $GLAS_DEMO_SCREENSHOT"
  ) &
  shot=$!
fi

data_win=$(winpath "$data")
# The simulator reads escapes in --data: backslashes of the path are doubled.
host_data="Daten=${data_win//\\/\\\\}\\r\\nScreen=0\\r\\nHinweis=Text mit <> darin"
echo "host simulator: starts the relay and the module, sends it the host data"
echo "  $host_data"
echo "once it has announced itself, then prints the suite messages it receives"
status=0
"$wine" "$bin/glashost.exe" --module "$(winpath "$bin/glascalc.exe")" --address "$data_win" --data "$host_data" \
  --close-after 10000 --timeout 40000 || status=$?
[[ -n "${shot:-}" ]] && wait "$shot" || true

case $status in
  0) echo "host simulator: the module said 6070 and ended" ;;
  1) echo "host simulator: the run could not be set up" ;;
  2) echo "host simulator: time-out" ;;
  3) echo "host simulator: the module said 6070 but did not end" ;;
  *) echo "host simulator: exit status $status" ;;
esac
exit "$status"
