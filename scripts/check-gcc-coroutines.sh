#!/usr/bin/env bash
# Compiles every file that awaits with GCC, front end only, in a tree of its
# own (the awaiting files of targets built with the same options 32 to a
# unit; a unit that fails is halved down to the unity batch the build
# compiles, which is what is reported): the sanitizer build compiles with
# clang, and GCC 12 refuses some forms in coroutines that clang takes (a
# defaulted argument whose value holds an initialiser list, in an awaiting
# statement: "array used as initializer").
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
# The awaiting files go through GCC together, this many to a unit: a unit's
# cost is mostly the templates its headers instantiate, paid once per unit
# (235 files: 303 CPU s in 36 units of one target each, 225 s in 10 units
# across targets; the largest unit takes 1.7 GB).
chunk_size = 32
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

def command(entry):
    """`entry`'s arguments without the output, the file and `-c`, each
    option with its value as one item."""
    args, out = shlex.split(entry["command"]), []
    i = 1
    while i < len(args):
        arg = args[i]
        if arg in ("-o", "-MT", "-MF"):
            i += 2
            continue
        if arg in ("-isystem", "-include"):
            out.append((arg, args[i + 1]))
            i += 2
            continue
        if arg not in ("-c", "-MD", entry["file"]):
            out.append("-O0" if arg.startswith("-O") else arg)
        i += 1
    return args[0], out

def front_end(compiler, options, directory, source):
    """GCC's front end on `source` with `options`."""
    args = [compiler, "-fsyntax-only"]
    for option in options:
        args.extend(option if isinstance(option, tuple) else [option])
    args.extend(["-c", source])
    return subprocess.run(args, cwd=directory, capture_output=True, text=True)

def batch_number(entry):
    found = re.search(r"unity_(\d+)_", entry["file"])
    return int(found.group(1)) if found else 0

def kind(option):
    """How an option takes part in a merged unit: include folders and Qt's
    module defines are merged (a module define only tells Qt's headers that
    the module is linked), every other option must be the same."""
    if isinstance(option, tuple):
        return "include" if option[0] == "-isystem" else "shape"
    if option.startswith("-I"):
        return "include"
    if re.match(r"-D(QT_\w+_LIB|SQLITE_\w+)$", option):
        return "define"
    return "shape"

# Per kind of target (the options that are not merged), its awaiting files
# in build order, each with the unit the build compiles it in: the targets
# of one kind share units, so a header's templates are paid once for them.
groups = {}
for entry in sorted(entries, key=lambda e: (e["directory"], batch_number(e))):
    files = [path for path in sources(entry) if awaits(path)]
    if not files:
        continue
    compiler, options = command(entry)
    shape = (compiler, tuple(option for option in options if kind(option) == "shape"))
    group = groups.setdefault(shape, {"options": [], "files": []})
    for option in options:
        if kind(option) != "shape" and option not in group["options"]:
            group["options"].append(option)
    group["files"].extend((path, entry) for path in files)

def check(name, files, compiler, options):
    """The files together; when they fail together, each half again (two
    files may each define a helper of the same name), down to one file,
    which is then checked in its own unity batch as the build compiles it:
    only a unit of the build that fails is reported."""
    if len(files) == 1:
        entry = files[0][1]
        own_compiler, own_options = command(entry)
        run = front_end(own_compiler, own_options, entry["directory"], entry["file"])
        return [] if run.returncode == 0 else [(entry["file"], run.stderr)]
    unit = os.path.join(work, name + ".cxx")
    with open(unit, "w") as out:
        out.writelines(f'#include "{path}"\n' for path, _ in files)
    run = front_end(compiler, options, files[0][1]["directory"], unit)
    if run.returncode == 0:
        return []
    half = len(files) // 2
    return (check(name + "a", files[:half], compiler, options)
            + check(name + "b", files[half:], compiler, options))

units = []
for index, ((compiler, shape), group) in enumerate(groups.items()):
    options = list(shape) + group["options"]
    files = group["files"]
    for start in range(0, len(files), chunk_size):
        units.append((f"unit_{index}_{start}", files[start:start + chunk_size], compiler, options))
# The largest first, so no large unit is left to run alone at the end.
units.sort(key=lambda unit: -len(unit[1]))
failed = {}
with ThreadPoolExecutor(jobs) as pool:
    for failures in pool.map(lambda unit: check(*unit), units):
        failed.update(failures)
for path, errors in failed.items():
    print(f"gcc-coroutines: {path} does not compile with GCC:\n{errors}")
files = sum(len(unit[1]) for unit in units)
print(f"gcc-coroutines: {len(failed)} units of the build fail with GCC; "
      f"{files} files that await checked in {len(units)} units")
sys.exit(1 if failed else 0)
PY
