#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the Windows target
# under Wine, the portable core natively under AddressSanitizer and UBSan, and then every
# fuzz target for its fixed count of runs from a fixed seed, two at a time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

# No kernel object open to everyone, no handle handed to children: the source check, after
# it has shown on its fixtures that it finds each form.
python3 "$root/scripts/check-object-security.py" --self-test
python3 "$root/scripts/check-object-security.py"

jobs=$(nproc)
win_build=${GLAS_WIN_BUILD:-$root/build/win}
native_build=${GLAS_NATIVE_BUILD:-$root/build/native}

cmake -S "$root" -B "$native_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGLAS_PORTABLE_ONLY=ON -DGLAS_SANITIZE=ON
cmake --build "$native_build" -j "$jobs"
(cd "$native_build" && ctest --output-on-failure -j "$jobs" --timeout 300)

cmake -S "$root" -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
cmake --build "$win_build" -j "$jobs"

source "$root/scripts/wine-env.sh"
wine_env_start "$win_build"
# The end-to-end tests run real processes against time bounds on a shared machine. A test
# that fails is run once more on its own, after its first output has been printed in full;
# a test that fails twice fails the run.
if ! (cd "$win_build" && ctest --output-on-failure -j "$jobs" --timeout 300); then
  echo "== running the failed tests once more, one at a time =="
  (cd "$win_build" && ctest --rerun-failed --output-on-failure --timeout 300)
fi

# The Windows fuzz stage, in the Wine environment started above: the targets on units built
# only for Windows replay their seeds and regression inputs and run their fixed count of
# mutated inputs from a fixed seed under the build's own driver (scripts/fuzz-wine.sh).
echo "== Windows fuzz stage =="
GLAS_WIN_BUILD=$win_build "$root/scripts/fuzz-wine.sh"

# The fault-injection build (-DGLAS_FAULTS=ON): only what its tests need (the target
# glas_faults_stage: the module, the e2e test module and the tests labelled "faults"), run
# under Wine after the Windows stage; see docs/architecture.md, Fault injection.
faults_build=${GLAS_FAULTS_BUILD:-$root/build/win-faults}
echo "== fault-injection stage =="
cmake -S "$root" -B "$faults_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLAS_FAULTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
cmake --build "$faults_build" -j "$jobs" --target glas_faults_stage
# The Windows stage's server goes first: each prefix has its own, and the exit only stops the last.
"$WINESERVER" -k >/dev/null 2>&1 || true
wine_env_start "$faults_build"
if ! (cd "$faults_build" && ctest -L faults --output-on-failure -j "$jobs" --timeout 300); then
  echo "== running the failed fault tests once more, one at a time =="
  (cd "$faults_build" && ctest -L faults --rerun-failed --output-on-failure --timeout 300)
fi

# The fuzz stage: clang, libFuzzer, ASan and UBSan over every parser of outside input. A
# crash, an input over 2 s, a leak or an allocation over 64 MB fails the run
# (scripts/fuzz.sh); each target's count of runs (fuzz/TARGET/runs) keeps the stage at about
# two minutes on two cores, and the fixed seed makes a commit give the same run each time.
echo "== fuzz stage =="
"$root/scripts/fuzz.sh" --all
