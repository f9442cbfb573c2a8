#!/usr/bin/env bash
# Fails when an include points up a layer, when one view area includes
# another, when the action objects include each other in a circle, when data
# or state code includes a widget header, or when a source folder has no
# layer yet.
#
#   scripts/check-layers.sh [root] [QtWidgets include folder]
#
# FOLDERS gives every top folder its layer, one line per folder, so no
# folder of the app holds two layers; a folder written with "/**" also holds
# its subfolders that have no line of their own. LAYERS lists the layers
# from the bottom with the layers each may include. Every app folder may
# also include `platform/`; `platform/` libraries include only `platform/`,
# each `external/` stand-in only itself, and nothing includes tests or
# benchmarks. A new folder gets a line here
# before it builds. app/l10n/generated is written into the build tree (the
# message tables) and included from there.
set -u
root=${1:-.}
widgets=${2:-}
cd "$root" || exit 2

read -r -d '' FOLDERS <<'FOLDERS_END' || true
app/foundation/**                 foundation
app/enum/**                       enums
app/models/**                     models
app/editor_schema/**              editor-schema
app/common/**                     services
app/database/**                   database
app/startup_data/**               start-up-data
app/core/**                       core
packages/**                       core
app/providers/**                  state
app/state/**                      global-state
app/actions/**                    actions
app/l10n/**                       localisation
app/screen_support/**             screen-helpers
app/widgets/**                    widget-kit
app/icons/**                      widget-kit
app/ui_services/**                ui-services
app/shell/**                      shell
app/manager/**                    shell
app/editor/**                     editor
app/views/**                      screens
app/bootstrap/**                  bootstrap
app                               top
host/**                           top
platform/**                       platform
platform/ui/**                    toolkit
platform/ui/shapes                platform
platform/cells_widgets            toolkit
external/**                       external
FOLDERS_END

# <layer> <data|widgets> <the layers it may include besides itself>. Data
# layers include no widget headers. The widget kit takes plain content
# only (records, texts, the screen helpers), never services, the database,
# the core or state.
read -r -d '' LAYERS <<'LAYERS_END' || true
foundation     data
enums          data     foundation
models         data     foundation enums
editor-schema  data     foundation enums models
services       data     foundation enums models
database       data     foundation enums models services
start-up-data  data     foundation enums models services database
core           data     foundation enums models services database start-up-data
state          data     foundation enums models editor-schema services database start-up-data core
global-state   data     foundation enums models editor-schema services database start-up-data core state
actions        data     foundation enums models editor-schema services database start-up-data core state global-state
localisation   widgets  foundation enums models services database start-up-data core state global-state actions
screen-helpers widgets  foundation enums models services database start-up-data core state global-state actions
  localisation
widget-kit     widgets  foundation enums models localisation screen-helpers
ui-services    widgets  foundation enums models services database start-up-data core state global-state actions
  localisation screen-helpers widget-kit
shell          widgets  foundation enums models services database start-up-data core state global-state actions
  localisation screen-helpers widget-kit ui-services
editor         widgets  foundation enums models services database start-up-data core state global-state actions
  localisation editor-schema screen-helpers widget-kit ui-services shell
screens        widgets  foundation enums models services database start-up-data core state global-state actions
  localisation editor-schema screen-helpers widget-kit ui-services shell editor
bootstrap      widgets  foundation enums models services database start-up-data core state global-state actions
  localisation editor-schema screen-helpers widget-kit ui-services shell editor screens
top            widgets  foundation enums models services database start-up-data core state global-state actions
  localisation editor-schema screen-helpers widget-kit ui-services shell editor screens bootstrap
platform       data
toolkit        widgets
external       data
LAYERS_END

# Folders whose subfolders are areas: a file of one area includes no file
# of another area of its layer (what two areas share lives in the kit, in
# a layer beneath or among the shared parts; the route table opens a screen
# of another area). The first root that holds a folder names its area.
AREA_ROOTS="app/views/shared app/views"

# The parts two view areas use, each an area of its own: any area may
# include them, they include no area outside them.
SHARED_ROOT="app/views/shared"

# Folders whose units (a header with its .cpp) include each other in one
# direction only.
ONE_WAY="app/actions"

# Includes that break the rules today, each still to be cut: "<file>
# <included file>". A new one fails at once.
read -r -d '' PENDING <<'PENDING_END' || true
PENDING_END

status=0
fail() { echo "$1"; status=1; }

declare -A layer_of_folder=() claims=() allowed=() holds_data=() order=() pending=()
while read -r folder layer rest; do
  [[ -z "${folder:-}" || "$folder" == \#* ]] && continue
  if [[ "$folder" == */'**' ]]; then
    folder=${folder%/\*\*}
    claims[$folder]=1
  fi
  [[ -z "${layer_of_folder[$folder]-}" ]] || fail "scripts/check-layers.sh: $folder has two lines"
  layer_of_folder[$folder]=$layer
done <<<"$FOLDERS"

# A line that starts with spaces goes on with the layers of the line above.
name=""
while IFS= read -r line; do
  [[ -z "${line// /}" ]] && continue
  if [[ "$line" == " "* ]]; then
    allowed[$name]+="$(echo $line) "
    continue
  fi
  read -r name kind may <<<"$line"
  order[$name]=${#order[@]}
  holds_data[$name]=$([[ $kind == data ]] && echo 1)
  allowed[$name]=" $name ${may:-} "
done <<<"$LAYERS"

for folder in "${!layer_of_folder[@]}"; do
  [[ -n "${order[${layer_of_folder[$folder]}]-}" ]] \
    || fail "scripts/check-layers.sh: $folder has the unknown layer ${layer_of_folder[$folder]}"
  # A folder of the app holds one layer: a line names a top folder.
  [[ "$folder" != app/*/* ]] \
    || fail "scripts/check-layers.sh: $folder has a line of its own; give its top folder one layer"
done

while read -r file target; do
  [[ -n "${file:-}" ]] && pending["$file $target"]=1
done <<<"$PENDING"

# The layer of a folder: its own line, else the nearest parent that holds
# its subfolders. Sets `layer` (empty when it has none).
layer_of() {
  local d=$1
  while :; do
    layer=${layer_of_folder[$d]-}
    if [[ -n "$layer" ]]; then
      [[ "$d" == "$1" || -n "${claims[$d]-}" ]] && return
    fi
    [[ "$d" == */* ]] || break
    d=${d%/*}
  done
  layer=""
}

# The view area of a folder ("app/views/dashboard" for
# app/views/dashboard/setup), or empty.
area_of() {
  local r rest
  area=""
  for r in $AREA_ROOTS; do
    if [[ "$1" == "$r"/* ]]; then
      rest=${1#"$r"/}
      area="$r/${rest%%/*}"
      return
    fi
  done
}

is_widget_header() {
  local h=${1#QtWidgets/}
  [[ "$1" == QtWidgets/* ]] && return 0
  [[ -n "$widgets" && "$h" == Q* && -f "$widgets/$h" ]]
}

files=$(find app platform packages host external -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)
for file in $files; do
  layer_of "${file%/*}"
  [[ -n "$layer" ]] || fail "$file: the folder ${file%/*} has no layer in scripts/check-layers.sh"
done

declare -A used_pending=()
while IFS=: read -r file num text; do
  dir=${file%/*}
  layer_of "$dir"
  mine=$layer
  [[ -n "$mine" ]] || continue
  if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    target=${BASH_REMATCH[1]}
    tdir=.
    [[ "$target" == */* ]] && tdir=${target%/*}
    case "$dir" in
      platform/*)
        [[ "$tdir" == platform/* ]] || fail "$file:$num: a platform library includes $target"
        continue ;;
      external/*)
        top=${dir#external/}; top=${top%%/*}
        [[ "$tdir" == "external/$top" || "$tdir" == external/$top/* || "$tdir" == "." ]] \
          || fail "$file:$num: the stand-in includes $target, outside itself"
        continue ;;
    esac
    [[ "$tdir" == "." || "$tdir" == platform/* ]] && continue
    if [[ "$tdir" == tests* || "$tdir" == bench* ]]; then
      fail "$file:$num: includes $target, test or benchmark code"
      continue
    fi
    layer_of "$tdir"
    theirs=$layer
    area_of "$dir"; my_area=$area
    area_of "$tdir"; their_area=$area
    problem=""
    if [[ -z "$theirs" ]]; then
      problem="includes $target, whose folder has no layer"
    elif [[ "$theirs" == external ]]; then
      problem="includes $target, an external stand-in, which shares no code with the app"
    elif [[ "${allowed[$mine]}" != *" $theirs "* ]]; then
      if (( ${order[$theirs]} > ${order[$mine]} )); then
        problem="includes $target, a layer above ($dir is $mine, $tdir is $theirs)"
      else
        problem="includes $target, which $mine code may not include ($tdir is $theirs)"
      fi
    elif [[ "$mine" == "$theirs" && -n "$my_area" && -n "$their_area" && "$my_area" != "$their_area" ]]; then
      if [[ "$my_area" == "$SHARED_ROOT"/* && "$their_area" != "$SHARED_ROOT"/* ]]; then
        problem="includes $target, up from the shared part $my_area into the view area $their_area"
      elif [[ "$their_area" != "$SHARED_ROOT"/* || "$my_area" == "$SHARED_ROOT"/* ]]; then
        problem="includes $target, sideways from the view area $my_area into $their_area"
      fi
    fi
    if [[ -n "$problem" ]]; then
      if [[ -n "${pending["$file $target"]-}" ]]; then
        used_pending["$file $target"]=1
      else
        fail "$file:$num: $problem"
      fi
    fi
  elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
    header=${BASH_REMATCH[1]}
    if [[ -n "${holds_data[$mine]}" ]] && is_widget_header "$header"; then
      fail "$file:$num: data or state code includes the widget header <$header>"
    fi
  fi
done < <([[ -n "$files" ]] && grep -Hn '^[[:space:]]*#[[:space:]]*include' $files)

for entry in "${!pending[@]}"; do
  [[ -n "${used_pending[$entry]-}" ]] \
    || echo "layers: note: the pending include \"$entry\" is gone; delete its line from scripts/check-layers.sh"
done
if (( ${#used_pending[@]} )); then
  echo "layers: ${#used_pending[@]} pending includes still to be cut:"
  printf '  %s\n' "${!used_pending[@]}" | sort
fi

# Units of a one-way folder: a header and its .cpp are one unit; tsort
# names the units of a circle.
for folder in $ONE_WAY; do
  [[ -d "$folder" ]] || continue
  edges=$(grep -Ho "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$folder/[^/\"]*\.h\"" "$folder"/*.h "$folder"/*.cpp 2>/dev/null \
    | sed -E "s|^$folder/([^:]*)\.[a-z]+:.*\"$folder/([^\"]*)\.h\"|\1 \2|")
  [[ -n "$edges" ]] || continue
  loop=$(tsort <<<"$edges" 2>&1 >/dev/null | grep -v "input contains a loop" | sed "s/^tsort: //" | sort -u)
  if [[ -n "$loop" ]]; then
    fail "$folder: these units include each other in a circle: $(echo $loop)"
  fi
done

if (( status == 0 )); then
  echo "layers: every include points down, no view area includes another, $ONE_WAY include one way"
fi
exit $status
