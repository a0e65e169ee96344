#!/usr/bin/env bash
# Runs fuzz targets of the fuzz build (build/fuzz, or GLAS_FUZZ_BUILD).
#   scripts/fuzz.sh TARGET SECONDS   one target for that long, by hand
#   scripts/fuzz.sh --all            every target for its fixed count of runs from a fixed seed,
#                                    starting from its seeds and regression inputs only, two at
#                                    a time (the test stage: a commit always gives the same run)
#   scripts/fuzz.sh --build          configure and build the fuzz build only
# A crash, an input taking over 2 s, a leak, one allocation over 64 MB or more than 2 GB in
# all is a finding: the input is kept in build/fuzz/findings/TARGET/ and the run fails. Keep a
# finding as a regression input beside its target (fuzz/TARGET/regressions/) once the fault
# is mended. The stage's count of runs of a target stands in fuzz/TARGET/runs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${GLAS_FUZZ_BUILD:-$root/build/fuzz}

build_fuzz() {
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLAS_FUZZ=ON >/dev/null
  cmake --build "$build" -j "${GLAS_FUZZ_JOBS:-$(nproc)}"
}

# run_target TARGET SECONDS: by hand, for that long, learning into the build's corpus.
# run_target TARGET --stage: the stage's run, its count from fuzz/TARGET/runs, a fixed seed and
# a corpus of this run only.
run_target() {
  local target=$1 seconds=$2
  local program="$build/fuzz/fuzz_$target"
  [[ -x $program ]] || { echo "no fuzz target '$target' (build it with scripts/fuzz.sh --build)" >&2; return 2; }
  local findings="$build/findings/$target/"
  mkdir -p "$findings"
  # Two seconds find quadratic work; 64 MB in one allocation finds a size read from the input
  # and trusted.
  local args=(-timeout=2 -rss_limit_mb=2048 -malloc_limit_mb=64 -artifact_prefix="$findings" -print_final_stats=1)
  [[ -f $root/fuzz/$target/$target.dict ]] && args+=(-dict="$root/fuzz/$target/$target.dict")
  # Targets that write files (the INI engine, the database) run on a memory file system
  # where there is one: each run saves a file, and a disk would make most of the time wait.
  local tmp=${TMPDIR:-/tmp}
  [[ -d /dev/shm && -w /dev/shm ]] && tmp=/dev/shm
  tmp=$(mktemp -d "$tmp/glas-fuzz-$target.XXXXXX")
  local corpus="$build/corpus/$target" launcher=()
  if [[ $seconds == --stage ]]; then
    local runs
    runs=$(tr -d '[:space:]' <"$root/fuzz/$target/runs" 2>/dev/null) || runs=
    [[ $runs =~ ^[0-9]+$ ]] || { echo "fuzz $target: no count of runs in fuzz/$target/runs" >&2; rm -rf "$tmp"; return 2; }
    corpus="$tmp/corpus"
    # The same run each time: no re-reading of the corpus on a clock, and the same addresses
    # (compared pointers feed the mutations) with address randomisation off where allowed.
    args+=(-runs="$runs" -seed=1 -reload=0)
    setarch "$(uname -m)" -R true 2>/dev/null && launcher=(setarch "$(uname -m)" -R)
  else
    args+=(-max_total_time="$seconds")
  fi
  mkdir -p "$corpus" "$tmp/files"
  # New inputs go to the corpus; the seeds and regression inputs are only read.
  local inputs=("$corpus" "$root/fuzz/$target/seeds")
  [[ -d $root/fuzz/$target/regressions ]] && inputs+=("$root/fuzz/$target/regressions")
  local log="$build/findings/$target.log"
  if TMPDIR=$tmp/files "${launcher[@]}" "$program" "${args[@]}" "${inputs[@]}" >"$log" 2>&1; then
    rm -rf "$tmp"
    echo "fuzz $target: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs," \
      "$(grep -oE 'cov: [0-9]+' "$log" | tail -1), no finding"
  else
    rm -rf "$tmp"
    echo "fuzz $target: FINDING (log: $log, inputs: $findings)" >&2
    grep -E 'ERROR|SUMMARY|fuzz check failed|Test unit written' "$log" | head -20 >&2
    return 1
  fi
}

case "${1:-}" in
  --build)
    build_fuzz
    ;;
  --all)
    build_fuzz
    targets=$(find "$build/fuzz" -maxdepth 1 -name 'fuzz_*' -type f -executable -printf '%f\n' | sed 's/^fuzz_//' | sort)
    export -f run_target
    export root build
    # Two at a time: the stage stays on two cores of a shared machine.
    printf '%s\n' $targets | xargs -P 2 -I{} bash -c 'run_target "$1" --stage' _ {}
    ;;
  ""|-h|--help)
    sed -n 2,12p "${BASH_SOURCE[0]}"
    ;;
  *)
    run_target "$1" "${2:-60}"
    ;;
esac
