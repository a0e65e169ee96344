#!/usr/bin/env bash
# The module's main road under Wine: the demo data folder, the relay and the host simulator,
# which starts the module, hands it the demo document in a shared order map of its own once
# it has announced itself, prints every suite message it receives and, once the module has
# ended, the rows that came back. Expects the Wine environment of scripts/wine-env.sh to be
# started.
#
#   tools/demo/run-demo-under-wine.sh BUILD_FOLDER
#
# On the user's display the user works in the main dialog and takes the pages over
# ("Übernehmen", F3) or cancels. With GLAS_DEMO_SCREENSHOT set (the run on Xvfb) the
# simulator acts as the user: once the dialog's caption shows the document it saves the
# dialog as a bitmap there, then presses F3.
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

data_win=$(winpath "$data")
user=(--no-timeout)
if [[ -n "${GLAS_DEMO_SCREENSHOT:-}" ]]; then
  user=(--screenshot "$(winpath "$GLAS_DEMO_SCREENSHOT")" --take-over --timeout 120000)
  echo "host simulator: hands the module the demo document (order 4711), saves a screenshot once the"
  echo "dialog shows it, presses F3 (take-over) and prints the rows that came back"
else
  echo "host simulator: hands the module the demo document (order 4711); take the pages over with"
  echo "\"Übernehmen\" (F3) or cancel; the rows that came back are printed at the end"
fi
status=0
"$wine" "$bin/glashost.exe" --module "$(winpath "$bin/glascalc.exe")" --address "$data_win" \
  --demo-document "$data_win\\" "${user[@]}" || status=$?

case $status in
  0) echo "host simulator: the module wrote its result into the map and ended" ;;
  4) echo "host simulator: the module closed without a result (cancelled)"; status=0 ;;
  1) echo "host simulator: the run could not be set up" ;;
  2) echo "host simulator: time-out" ;;
  3) echo "host simulator: the module said 6070 but did not end" ;;
  5) echo "host simulator: protocol error in the map or in 6067" ;;
  *) echo "host simulator: exit status $status" ;;
esac
exit "$status"
