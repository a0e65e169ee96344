#!/usr/bin/env bash
# The module's main road under Wine: the demo data folder, the relay and the host simulator,
# which starts the module, hands it the demo document in a shared order map of its own once
# it has announced itself, prints every suite message it receives, closes it after a while
# and prints what the module left in the map. Expects the Wine environment of
# scripts/wine-env.sh to be started.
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

for exe in glascalc.exe glashost.exe pipesrv.exe demodata.exe; do
  [[ -f "$bin/$exe" ]] || { echo "missing: $bin/$exe (build first)" >&2; exit 1; }
done

data="$build/demo"
mkdir -p "$data"
echo "demo data: $data"
"$wine" "$bin/demodata.exe" "$(winpath "$data")"

if [[ -n "${GLAS_DEMO_SCREENSHOT:-}" ]] && command -v import >/dev/null; then
  (
    sleep 6
    import -window root "$GLAS_DEMO_SCREENSHOT" 2>/dev/null && echo "screenshot: $GLAS_DEMO_SCREENSHOT"
  ) &
  shot=$!
fi

data_win=$(winpath "$data")
echo "host simulator: starts the relay and the module, hands it the demo document (order 4711)"
echo "in a shared order map once it has announced itself, prints the suite messages it receives,"
echo "closes it after ten seconds and prints what the module left in the map"
status=0
"$wine" "$bin/glashost.exe" --module "$(winpath "$bin/glascalc.exe")" --address "$data_win" \
  --demo-document "$data_win\\" --close-after 10000 --timeout 40000 || status=$?
[[ -n "${shot:-}" ]] && wait "$shot" || true

case $status in
  0) echo "host simulator: the module wrote its result into the map and ended" ;;
  4)
    # The window of this stage shows the document and takes nothing over.
    echo "host simulator: the module showed the document and closed without a result, as expected"
    status=0
    ;;
  1) echo "host simulator: the run could not be set up" ;;
  2) echo "host simulator: time-out" ;;
  3) echo "host simulator: the module said 6070 but did not end" ;;
  5) echo "host simulator: protocol error in the map or in 6067" ;;
  *) echo "host simulator: exit status $status" ;;
esac
exit "$status"
