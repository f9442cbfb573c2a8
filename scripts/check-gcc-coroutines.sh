#!/usr/bin/env bash
# Compiles every unit that awaits with GCC, front end only, in a tree of its
# own: the sanitizer build compiles with clang, and GCC 12 refuses some forms
# in coroutines that clang takes (a defaulted argument whose value holds an
# initialiser list, in an awaiting statement: "array used as initializer").
# The release build is the one GCC build, so this keeps main buildable there
# without building it.
#
#   scripts/check-gcc-coroutines.sh [root] [tree] [jobs]
#
# Exits 0 when every unit compiles, 1 with GCC's messages when one does not,
# and 0 with a note when g++ is missing.
set -euo pipefail
root=$(cd "${1:-.}" && pwd)
tree=${2:-$root/build/gcc-check}
jobs=${3:-$(nproc)}
gxx=$(command -v g++-12 || command -v g++ || true)
[[ -n "$gxx" ]] || { echo "gcc-coroutines: no g++, nothing checked"; exit 0; }

CXX=$gxx cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARKMOOR_TESTS=OFF \
  -DLARKMOOR_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_CXX_COMPILER_LAUNCHER= >"$tree.configure.log" 2>&1 ||
  { cat "$tree.configure.log"; exit 1; }
# The generated sources the units include: moc output and the message tables.
mapfile -t generated < <(ninja -C "$tree" -t targets all | grep -oE '^[^:]*_autogen(_timestamp_deps)?:' | tr -d ':' | sort -u)
ninja -C "$tree" -j "$jobs" "${generated[@]}" >"$tree.generate.log" 2>&1 || { cat "$tree.generate.log"; exit 1; }

python3 - "$tree" "$jobs" <<'PY'
import json, os, re, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

tree, jobs = sys.argv[1], int(sys.argv[2])
entries = json.load(open(os.path.join(tree, "compile_commands.json")))

def sources(entry):
    path = entry["file"]
    if "/Unity/" in path:
        return re.findall(r'#include "([^"]+)"', open(path).read())
    return [path]

def awaits(entry):
    for path in sources(entry):
        try:
            if "co_await" in open(path, errors="replace").read():
                return True
        except OSError:
            pass
    return False

def check(entry):
    args, skip = [], False
    for arg in shlex.split(entry["command"]):
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c":
            args.append("-O0" if arg.startswith("-O") else arg)
    args.insert(1, "-fsyntax-only")
    run = subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], run.returncode, run.stderr

units = [e for e in entries if awaits(e)]
failed = 0
with ThreadPoolExecutor(jobs) as pool:
    for path, code, errors in pool.map(check, units):
        if code != 0:
            failed += 1
            print(f"gcc-coroutines: {path} does not compile with GCC:\n{errors}")
print(f"gcc-coroutines: {len(units) - failed} of {len(units)} units that await compile with GCC")
sys.exit(1 if failed else 0)
PY
