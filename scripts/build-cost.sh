#!/usr/bin/env bash
# Where the build and test time goes: a clean Debug build with sanitizers in a
# scratch folder (ccache off, so every unit really compiles), its compile CPU
# time, the 15 costliest translation units, and the time of the test run.
#
#   scripts/build-cost.sh [build folder]     (default: build/cost, removed first)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/cost}
jobs=$(nproc)

rm -rf "$out"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLARKMOOR_SANITIZE=ON -DLARKMOOR_BENCH=OFF >/dev/null

TIMEFORMAT='%R s wall, %U s user, %S s system'
echo "clean build, $jobs jobs:"
{ time CCACHE_DISABLE=1 cmake --build "$out" -j "$jobs" >/dev/null; } 2>&1

echo
echo "costliest translation units (seconds of wall time each, from the build log):"
awk 'NR > 1 && $4 ~ /\.o$/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$out/.ninja_log" | sort -rn | head -15

echo
echo "tests, $jobs at a time:"
{ time (cd "$out" && QT_QPA_PLATFORM=offscreen ctest -j "$jobs" --output-on-failure >/dev/null); } 2>&1
