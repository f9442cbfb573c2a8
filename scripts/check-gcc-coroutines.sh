#!/usr/bin/env bash
# Compiles every file that awaits with GCC, front end only, in a tree of its
# own (the awaiting files of a target 24 to a unit; a unit that fails is
# halved down to the unity batch the build compiles, which is what is
# reported): the sanitizer build compiles with clang, and GCC 12 refuses
# some forms in coroutines that clang takes (a defaulted argument whose value
# holds an initialiser list, in an awaiting statement: "array used as
# initializer").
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
# The awaiting files of one target go through GCC together, this many to a
# unit: a unit's cost is mostly the templates its headers instantiate, paid
# once per unit, so one unit of 24 files costs about what three unity
# batches do (and stays under 1 GB).
chunk_size = 24
work = os.path.join(tree, "coroutine-units")
os.makedirs(work, exist_ok=True)

def sources(entry):
    path = entry["file"]
    if "/Unity/" in path:
        return re.findall(r'#include "([^"]+)"', open(path).read())
    return [path]

def awaits(path):
    try:
        return "co_await" in open(path, errors="replace").read()
    except OSError:
        return False

def front_end(entry, source):
    """GCC's front end on `source` with the flags of `entry`'s target."""
    args, skip = [], False
    for arg in shlex.split(entry["command"]):
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg == "-c":
            pass
        elif arg == entry["file"]:
            args.append(source)
        else:
            args.append("-O0" if arg.startswith("-O") else arg)
    args.insert(1, "-fsyntax-only")
    return subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True)

def batch_number(entry):
    found = re.search(r"unity_(\d+)_", entry["file"])
    return int(found.group(1)) if found else 0

# Per target (the flags without the file), its awaiting files in build order,
# each with the unit the build compiles it in.
targets = {}
for entry in sorted(entries, key=lambda e: (e["directory"], batch_number(e))):
    files = [path for path in sources(entry) if awaits(path)]
    if not files:
        continue
    args = shlex.split(entry["command"])
    flags = [arg for i, arg in enumerate(args) if arg != entry["file"] and "-o" not in (arg, args[i - 1])]
    key = (entry["directory"], tuple(flags))
    targets.setdefault(key, []).extend((path, entry) for path in files)

def check(name, files):
    """The files together; when they fail together, each half again (two
    files of a target may each define a helper of the same name), down to
    one file, which is then checked in its own unity batch as the build
    compiles it: only a unit of the build that fails is reported."""
    entry = files[0][1]
    if len(files) == 1:
        run = front_end(entry, entry["file"])
        return [] if run.returncode == 0 else [(entry["file"], run.stderr)]
    unit = os.path.join(work, name + ".cxx")
    with open(unit, "w") as out:
        out.writelines(f'#include "{path}"\n' for path, _ in files)
    if front_end(entry, unit).returncode == 0:
        return []
    half = len(files) // 2
    return check(name + "a", files[:half]) + check(name + "b", files[half:])

units = []
for index, files in enumerate(targets.values()):
    for start in range(0, len(files), chunk_size):
        units.append((f"unit_{index}_{start}", files[start:start + chunk_size]))
# The largest first, so no large unit is left to run alone at the end.
units.sort(key=lambda unit: -len(unit[1]))
failed = {}
with ThreadPoolExecutor(jobs) as pool:
    for failures in pool.map(lambda unit: check(*unit), units):
        failed.update(failures)
for path, errors in failed.items():
    print(f"gcc-coroutines: {path} does not compile with GCC:\n{errors}")
files = sum(len(files) for _, files in units)
print(f"gcc-coroutines: {len(failed)} units of the build fail with GCC; "
      f"{files} files that await checked in {len(units)} units")
sys.exit(1 if failed else 0)
PY
