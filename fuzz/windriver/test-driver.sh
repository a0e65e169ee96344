#!/usr/bin/env bash
# The Windows fuzz driver's own test: on targets with planted faults it must reach each fault
# from a seed one bit away, write the input that found it and fail with a line naming it; a
# target without a fault runs clean, and a seed gives the same inputs every time.
#   test-driver.sh PATH/fuzz_wine_planted.exe
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
driver=$1
run() { "$here/../../scripts/wine-run.sh" "$driver" "$@"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
seed() {  # seed TARGET BYTES
  mkdir -p "$tmp/fuzz/$1/seeds"
  printf '%s' "$2" >"$tmp/fuzz/$1/seeds/seed"
}

# target, seed, kind of finding, the word that plants the fault
cases=(
  "planted_crash BOOL crash BOOM"
  "planted_check FAIM crash FAIL"
  "planted_throw THRV crash THRW"
  "planted_hang HANF timeout HANG"
  "planted_thread_crash TBOL crash TBOM"
)
for c in "${cases[@]}"; do
  read -r target start kind word <<<"$c"
  seed "$target" "$start"
  findings="$tmp/findings/$target"
  run "$target" --runs 20000 --timeout-ms 500 --fuzz-dir "Z:$tmp/fuzz" --findings "Z:$findings" \
    >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [[ $rc -eq 1 ]] || fail "$target: exit code $rc, not 1"
  grep -q "^fuzz_wine $target: FINDING $kind " "$tmp/err" || fail "$target: no line for the $kind: $(cat "$tmp/err")"
  files=("$findings"/"$kind"-*)
  if [[ ${#files[@]} -ne 1 || ! -f ${files[0]} ]]; then
    fail "$target: no single input in $findings"
  else
    [[ $(head -c 4 "${files[0]}") == "$word" ]] || fail "$target: the input kept does not plant the fault"
    grep -q "$(basename "${files[0]}")" "$tmp/err" || fail "$target: the line does not name the input"
  fi
done

# No fault: a clean end; the same seed gives the same inputs, another seed others; the
# corpus comes first; the target can come from the environment.
seed planted_clean "ABCDEFGH"
printf '%s\n' 50 >"$tmp/fuzz/planted_clean/runs"
n=0
for s in 7 7 8; do
  rm -f "$tmp/log"
  GLAS_PLANTED_LOG="Z:$tmp/log" GLAS_FUZZ_TARGET=planted_clean WINEDEBUG=-all \
    run --seed "$s" --fuzz-dir "Z:$tmp/fuzz" --findings "Z:$tmp/findings/clean" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [[ $rc -eq 0 ]] || fail "planted_clean seed $s: exit code $rc: $(cat "$tmp/err")"
  grep -q "^fuzz_wine planted_clean: 1 corpus inputs replayed, 50 mutated runs from seed $s .*no finding" \
    "$tmp/out" || fail "planted_clean seed $s: no clean summary: $(cat "$tmp/out")"
  [[ $(head -1 "$tmp/log") == "4142434445464748" ]] || fail "planted_clean seed $s: the seed did not run first: $(head -3 "$tmp/log")"
  [[ $(wc -l <"$tmp/log") -eq 51 ]] || fail "planted_clean seed $s: $(wc -l <"$tmp/log") inputs run, not 51"
  cp "$tmp/log" "$tmp/log-$s-$((++n))"
done
cmp -s "$tmp/log-7-1" "$tmp/log-7-2" || fail "planted_clean: the same seed gave other inputs"
cmp -s "$tmp/log-7-1" "$tmp/log-8-3" && fail "planted_clean: another seed gave the same inputs"

# An input given more time than the limit by its target is no finding.
seed planted_allowed "slow"
run planted_allowed --runs 1 --timeout-ms 300 --fuzz-dir "Z:$tmp/fuzz" --findings "Z:$tmp/findings/allowed" \
  >"$tmp/out" 2>"$tmp/err" || fail "planted_allowed: an input within the time it was given was reported: $(cat "$tmp/err")"

# A target the program does not have, and one without its count of runs.
run no_such_target --fuzz-dir "Z:$tmp/fuzz" >"$tmp/out" 2>"$tmp/err"
[[ $? -eq 2 ]] && grep -q "no target 'no_such_target'" "$tmp/err" || fail "an unknown target was not refused"
rm "$tmp/fuzz/planted_clean/runs"
run planted_clean --fuzz-dir "Z:$tmp/fuzz" >"$tmp/out" 2>"$tmp/err"
[[ $? -eq 2 ]] && grep -q "no count of runs" "$tmp/err" || fail "a target without a count of runs was not refused"

if [[ $failures -ne 0 ]]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "fuzz driver: every planted fault found"
