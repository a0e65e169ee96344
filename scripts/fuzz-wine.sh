#!/usr/bin/env bash
# Runs the fuzz targets of units built only for Windows under Wine, with the Windows build's
# own driver (fuzz_wine.exe; build/win, or GLAS_WIN_BUILD).
#   scripts/fuzz-wine.sh                 every target of GLAS_WIN_FUZZ_TARGETS: its seeds and
#                                        regression inputs, then its count of runs
#                                        (fuzz/TARGET/runs) from seed 1, two at a time (the
#                                        test stage: a commit always gives the same run)
#   scripts/fuzz-wine.sh TARGET SECONDS  one target for that long, by hand, keeping the inputs
#                                        that showed a new behaviour in build/win/fuzz-wine/corpus/
# A crash, an abort, a failed check or an input taking over 2 s is a finding: the input is
# kept in build/win/fuzz-wine/findings/TARGET/ and the run fails. Keep a finding as a
# regression input beside its target (fuzz/TARGET/regressions/) once the fault is mended.
# Starts the Wine environment of the build unless the caller runs one (scripts/test.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${GLAS_WIN_BUILD:-$root/build/win}" && pwd)
driver="$build/fuzz/windriver/fuzz_wine.exe"
out="$build/fuzz-wine"

if [[ -z "${WINEPREFIX:-}" ]]; then
  # shellcheck source=wine-env.sh
  source "$root/scripts/wine-env.sh"
  wine_env_start "$build"
fi
[[ -f $driver ]] || { echo "no $driver (build the Windows build first)" >&2; exit 2; }

# run_target TARGET ARGS...: one run of the driver, its output in the findings folder's log.
run_target() {
  local target=$1
  shift
  mkdir -p "$out/findings/$target"
  local log="$out/findings/$target.log"
  local tries=0
  while :; do
    tries=$((tries + 1))
    local status=0
    /usr/lib/wine/wine64 "$driver" "$target" --findings "Z:$out/findings/$target" "$@" >"$log" 2>&1 </dev/null ||
      status=$?
    if ((status == 0)); then
      grep -a "^fuzz_wine $target:" "$log"
      return 0
    fi
    # A finding always leaves its line in the log and its input in the folder. A run that
    # ended with neither (the process lost under Wine before it wrote anything) says nothing
    # about the target: it is run once more, as the test stage reruns a failed test.
    if ((tries == 1)) && ! grep -a -q -E "FINDING|fuzz check failed" "$log" &&
      [[ -z $(ls -A "$out/findings/$target") ]]; then
      echo "fuzz_wine $target: the run ended with status $status and no finding; once more" >&2
      tail -3 "$log" >&2
      continue
    fi
    break
  done
  echo "fuzz_wine $target: FINDING (log: $log, inputs: $out/findings/$target/)" >&2
  grep -a -E "FINDING|fuzz check failed" "$log" | head -5 >&2
  return 1
}

case "${1:-}" in
  -h|--help)
    sed -n 2,14p "${BASH_SOURCE[0]}"
    ;;
  "")
    targets=$(grep -v '^$' "$build/fuzz/windriver/win-targets.txt" || true)
    if [[ -z $targets ]]; then
      echo "fuzz_wine: no Windows-only targets"
      exit 0
    fi
    export -f run_target
    export driver out
    printf '%s\n' $targets | xargs -P 2 -I{} bash -c 'run_target "$1" --seed 1' _ {}
    ;;
  *)
    run_target "$1" --seconds "${2:-60}" --corpus "Z:$out/corpus/$1"
    ;;
esac
