#!/usr/bin/env bash
# Builds a fuzz target of tests/fuzz with clang's libFuzzer (AddressSanitizer
# with leak detection, UndefinedBehaviorSanitizer) under build/fuzz and runs
# it for a while on a working corpus beside its seed corpus (and its
# dictionary, tests/fuzz/<target>.dict, where there is one). Inputs that
# fail land in build/fuzz/artifacts/<target>/; the final lines give the
# executions, the coverage and the corpus size.
#
#   scripts/fuzz.sh <target> [seconds] [libFuzzer options...]   (default 300 s)
#   scripts/fuzz.sh --list
#
# Targets run side by side: the build takes a lock, the runs do not. clang
# and libFuzzer come from Debian (scripts/install-deps.sh --fuzz); the
# project's own build and tests do not need them.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${LARKMOOR_FUZZ_BUILD:-$root/build/fuzz}
jobs=${LARKMOOR_FUZZ_JOBS:-8}
targets=(icons confined_path yaml_loader rule_codec subscription_import share_links core_answers backup_restore)

if [ "${1:-}" = --list ]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
target=${1:?usage: scripts/fuzz.sh <target> [seconds] [libFuzzer options...] (--list for the targets)}
seconds=${2:-300}
shift $(( $# >= 2 ? 2 : 1 ))
if [[ ! " ${targets[*]} " =~ " $target " ]]; then
  echo "unknown fuzz target $target (one of: ${targets[*]})" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" --fuzz

mkdir -p "$build"
(
  flock 9
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  fi
  cmake --build "$build" --target "fuzz_$target" -j "$jobs"
) 9>"$build/.build.lock"

corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$corpus" "$artifacts"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/")
if [ -f "$root/tests/fuzz/$target.dict" ]; then
  options+=(-dict="$root/tests/fuzz/$target.dict")
fi
cd "$build"
exec "./fuzz_$target" "${options[@]}" "$@" "$corpus" "$root/tests/fuzz/corpus/$target"
