#!/usr/bin/env bash
# Runs ctest in the debug build the way a busy CI machine does: one spinning
# busy loop per core beside it. Arguments go to ctest as they are, after the
# defaults of `make test` (output of failures, two more jobs than cores).
#
#   scripts/stress-tests.sh                                   # the whole run
#   scripts/stress-tests.sh -R trackers --repeat until-fail:20
#
# BUILD (default build) names the build folder, LOOPS the number of busy
# loops (default: the number of cores). The exit code is ctest's.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
[[ "$build" = /* ]] || build="$root/$build"
tests="$build/debug"
cores="$(nproc)"
loops="${LOOPS:-$cores}"

if [[ ! -f "$tests/CTestTestfile.cmake" ]]; then
  echo "stress-tests: no test build in $tests (make test builds it)" >&2
  exit 2
fi

jobs=()
has_jobs=0
for arg in "$@"; do
  case "$arg" in
    -j* | --parallel*) has_jobs=1 ;;
  esac
done
((has_jobs)) || jobs=(-j "$((cores + 2))")

spinners=()
stop_spinners() {
  local pid
  for pid in "${spinners[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${spinners[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  spinners=()
}
trap stop_spinners EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Each loop also ends by itself soon after this script is gone, even when
# it was killed before its traps could run.
for ((i = 0; i < loops; i++)); do
  (
    while kill -0 $$ 2>/dev/null; do
      for ((j = 0; j < 200000; j++)); do :; done
    done
  ) &
  spinners+=("$!")
done
echo "stress-tests: $loops busy loops on $cores cores beside ctest $*" >&2

status=0
(
  cd "$tests"
  QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 \
    exec ctest --output-on-failure "${jobs[@]}" "$@"
) || status=$?
exit "$status"
