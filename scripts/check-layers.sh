#!/usr/bin/env bash
# Fails when a folder includes a folder outside its allowed list, when data
# or state code includes a widget header, or when a source folder has no
# layer yet.
#
#   scripts/check-layers.sh [root] [QtWidgets include folder]
#
# The table below gives each layer its folders and what they may include.
# Most layers take every layer beneath them; the widget kit takes plain
# content only (records, texts, the screen helpers), never services, the
# database, the core or state. Every app folder may also include
# `platform/`; `platform/` libraries include only `platform/`, each
# `external/` stand-in only itself, and nothing includes tests or
# benchmarks. A new folder gets a line here before it builds.
# app/l10n/generated is written into the build tree (the message tables)
# and included from there.
set -u
root=${1:-.}
widgets=${2:-}
cd "$root" || exit 2

foundation="app/models/record_kit app/common/foundation"
enums="app/enum"
models="app/models app/models/clash_config app/models/references"
services="app/common/files app/common/settings app/common/net app/common/tasks app/common/core_config
  app/common/proxies app/common/system app/common/input"
database="app/database"
startup="app/common/backup app/common/migration app/common/startup"
core="app/core app/core/desktop packages app/common/errors app/common/probes app/common/window app/common/tray"
state="app/providers app/providers/state app/providers/action app/providers/actions app/state"
l10n="app/l10n app/l10n/generated"
catalogues="app/l10n/intl app/l10n/generator"
screen_helpers="app/common/ui"
kit="app/widgets app/icons"
ui_services="app/common/ui/service"
screens="app/pages app/pages/editor app/pages/home app/pages/navigation app/manager app/views app/features app/larkmoor"
bootstrap="app/bootstrap"
top="app host"

upto_models="$foundation $enums $models"
upto_state="$upto_models $services $database $startup $core $state"
upto_helpers="$upto_state $l10n $catalogues $screen_helpers"
upto_screens="$upto_helpers $kit $ui_services $screens"
upto_bootstrap="$upto_screens $bootstrap"

declare -A layer_of_folder=() allowed=() holds_data=() order=()
# layer <name> <data|widgets> <folders> <what they may include>
# Data layers include no widget headers.
layer() {
  local f may
  read -r -d '' -a may <<<"$4"
  order[$1]=${#order[@]}
  holds_data[$1]=$([[ $2 == data ]] && echo 1)
  allowed[$1]=" ${may[*]} "
  for f in $3; do layer_of_folder[$f]=$1; done
}
layer foundation     data    "$foundation"        "$foundation"
layer enums          data    "$enums"             "$foundation $enums"
layer models         data    "$models"            "$upto_models"
layer services       data    "$services"          "$upto_models $services"
layer database       data    "$database"          "$upto_models $services $database"
layer start-up       data    "$startup"           "$upto_models $services $database $startup"
layer core           data    "$core"              "$upto_models $services $database $startup $core"
layer state          data    "$state"             "$upto_state"
layer localisation   widgets "$l10n $catalogues"  "$upto_helpers"
layer screen-helpers widgets "$screen_helpers"    "$upto_helpers"
layer widget-kit     widgets "$kit"               "$upto_models $l10n $screen_helpers $kit"
layer ui-services    widgets "$ui_services"       "$upto_helpers $kit $ui_services"
layer screens        widgets "$screens"           "$upto_screens"
layer bootstrap      widgets "$bootstrap"         "$upto_bootstrap"
layer top            widgets "$top"               "$upto_bootstrap $top"
layer platform       data    "platform/cells platform/colour platform/networksetup platform/autostart
  platform/process platform/fonts platform/qrcode platform/applink platform/ui/shapes" ""
layer toolkit        widgets "platform/ui platform/ui/controls platform/ui/focus platform/ui/look
  platform/ui/motion platform/ui/route platform/ui/scope platform/ui/scroll platform/cells_widgets" ""
layer external       data    "" ""

# Folders whose subfolders belong to them.
claim_subfolders="packages app/views app/features app/widgets host"

# The layer of a folder and the listed folder it counts as: its own line,
# else the nearest listed parent that claims its subfolders, else an
# external stand-in. Sets `layer` and `listed` (empty when it has none).
layer_of() {
  local d=$1 parent
  listed=$d
  layer=${layer_of_folder[$d]-}
  [[ -n "$layer" ]] && return
  for parent in $claim_subfolders; do
    if [[ "$d" == "$parent"/* ]]; then
      listed=$parent
      layer=${layer_of_folder[$parent]}
      return
    fi
  done
  [[ "$d" == external/* ]] && layer=external
}

is_widget_header() {
  local h=${1#QtWidgets/}
  [[ "$1" == QtWidgets/* ]] && return 0
  [[ -n "$widgets" && "$h" == Q* && -f "$widgets/$h" ]]
}

status=0
fail() { echo "$1"; status=1; }

files=$(find app platform packages host external -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)
for file in $files; do
  layer_of "${file%/*}"
  [[ -n "$layer" ]] || fail "$file: the folder ${file%/*} has no layer in scripts/check-layers.sh"
done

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
    if [[ -z "$theirs" ]]; then
      fail "$file:$num: includes $target, whose folder has no layer"
    elif [[ "$theirs" == external ]]; then
      fail "$file:$num: includes $target, an external stand-in, which shares no code with the app"
    elif [[ "${allowed[$mine]}" != *" $listed "* ]]; then
      if (( ${order[$theirs]} > ${order[$mine]} )); then
        fail "$file:$num: includes $target, a layer above ($dir is $mine, $tdir is $theirs)"
      else
        fail "$file:$num: includes $target, which $mine code may not include ($tdir is $theirs)"
      fi
    fi
  elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
    header=${BASH_REMATCH[1]}
    if [[ -n "${holds_data[$mine]}" ]] && is_widget_header "$header"; then
      fail "$file:$num: data or state code includes the widget header <$header>"
    fi
  fi
done < <([[ -n "$files" ]] && grep -Hn '^[[:space:]]*#[[:space:]]*include' $files)

if (( status == 0 )); then
  echo "layers: every include points down"
fi
exit $status
