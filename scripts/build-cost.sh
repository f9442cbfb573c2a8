#!/usr/bin/env bash
# Where the build goes: a clean Debug build with sanitizers in a scratch
# folder on an empty compiler cache of its own, every compile and link
# measured on its own (CPU seconds, user + system, and peak memory), then
# the compile CPU per target, the twenty costliest units, the spread of peak
# memory per unit, the link CPU, the size of bin/ and, with --tests, the
# test run.
#
#   scripts/build-cost.sh [--jobs N] [--tests] [build folder]
#       build folder: default build/cost, removed first
#       --jobs N: parallel compiles (default 2, the CI machine's cores)
#   scripts/build-cost.sh --report [build folder]   figures of a measured build
#
# CPU seconds rather than wall time: they hold when other builds share the
# machine. Peak memory is the largest process of the step (the compiler).
set -euo pipefail

# Probe mode, the compiler and linker launcher of the measured build:
#   build-cost.sh --probe compile|link LOG command...
if [ "${1:-}" = --probe ]; then
  kind=$2 log=$3
  shift 3
  out=
  prev=
  for arg in "$@"; do
    if [ "$prev" = -o ]; then out=$arg; fi
    prev=$arg
  done
  exec /usr/bin/time -a -o "$log" -f "$kind	%U	%S	%M	$out" "$@"
fi

cd "$(dirname "$0")/.."
root=$PWD
jobs=2
tests=0
report_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --tests) tests=1; shift ;;
    --report) report_only=1; shift ;;
    *) break ;;
  esac
done
out=${1:-build/cost}
log="$out/cost.log"

report() {
  local log=$1 dir=$2 steps
  # A step that failed (and ran again) is left out.
  steps=$(mktemp)
  awk '/^Command exited/ { failed = 1; next } !failed { print } { failed = 0 }' "$log" > "$steps"
  log=$steps
  echo "compile CPU per target (seconds, user + system; units; largest peak MB):"
  awk -F'\t' '$1 == "compile" { cpu += $2 + $3; n++ }
    END { printf "%9.1f  %4d          all compiles\n", cpu, n }' "$log"
  awk -F'\t' '$1 == "compile" {
      t = $5; sub(/^.*CMakeFiles\//, "", t); sub(/\.dir\/.*$/, "", t)
      cpu[t] += $2 + $3; n[t]++; if ($4 > mem[t]) mem[t] = $4 }
    END { for (t in cpu) printf "%9.1f  %4d  %6.0f  %s\n", cpu[t], n[t], mem[t] / 1024, t }' "$log" |
    sort -rn
  echo
  echo "twenty costliest units (CPU seconds, peak MB):"
  awk -F'\t' '$1 == "compile" { printf "%8.1f  %6.0f  %s\n", $2 + $3, $4 / 1024, $5 }' "$log" |
    sort -rn | head -20
  echo
  echo "peak memory of a unit (MB): median, 90th percentile, largest; units over 1500 and 2000 MB:"
  awk -F'\t' '$1 == "compile" { print $4 / 1024 }' "$log" | sort -n |
    awk '{ m[NR] = $1; if ($1 > 1500) a++; if ($1 > 2000) b++ }
      END { printf "  %.0f  %.0f  %.0f;  %d  %d\n", m[int((NR + 1) / 2)], m[int(NR * 0.9)], m[NR], a, b }'
  echo
  echo "links (CPU seconds, peak MB), the five costliest:"
  awk -F'\t' '$1 == "link" { printf "%8.1f  %6.0f  %s\n", $2 + $3, $4 / 1024, $5 }' "$log" |
    sort -rn | head -5
  awk -F'\t' '$1 == "link" { cpu += $2 + $3; n++; if ($4 > mem) mem = $4 }
    END { printf "%8.1f s link CPU in %d links, largest peak %.0f MB\n", cpu, n, mem / 1024 }' "$log"
  echo
  echo "size of bin/, lib/ and of the whole build tree:"
  for d in "$dir/bin" "$dir/lib" "$dir"; do [ -d "$d" ] && du -sh "$d"; done | sed "s/^/  /"
  rm -f "$steps"
}

if [ "$report_only" = 1 ]; then
  if [ ! -f "$log" ]; then
    echo "$log: not a tree measured by this script" >&2
    exit 1
  fi
  report "$log" "$out"
  exit 0
fi

rm -rf "$out"
mkdir -p "$out"
cache=$(mktemp -d /tmp/larkmoor-cost-ccache.XXXXXX)
trap 'rm -rf "$cache"' EXIT
export CCACHE_DIR=$cache CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=8G
probe="$root/scripts/build-cost.sh"
launcher="$probe;--probe;compile;$root/$log"
if command -v ccache >/dev/null; then
  launcher="$launcher;ccache"
fi
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLARKMOOR_SANITIZE=ON -DLARKMOOR_BENCH=OFF \
  -DLARKMOOR_COMPILE_JOBS="$jobs" -DLARKMOOR_LINK_JOBS=1 \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher" \
  "-DCMAKE_CXX_LINKER_LAUNCHER=$probe;--probe;link;$root/$log" >/dev/null
: > "$log"

TIMEFORMAT='%R s wall, %U s user, %S s system'
echo "clean build on an empty compiler cache, $jobs compiles at a time:"
{ time cmake --build "$out" -j "$((jobs + 1))" >/dev/null; } 2>&1
echo
report "$log" "$out"

if [ "$tests" = 1 ]; then
  echo
  echo "tests, $jobs at a time:"
  { time (cd "$out" && QT_QPA_PLATFORM=offscreen ctest -j "$jobs" --output-on-failure >ctest.out); } 2>&1
  tail -3 "$out/ctest.out"
  echo "the ten longest tests (seconds):"
  grep -E '^ *[0-9]+/[0-9]+ Test' "$out/ctest.out" |
    sed -E 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2  \1/' | sort -rn | head -10
fi
