#!/usr/bin/env bash
# Fails when an include points up a layer, when data or state code includes a
# widget header, or when a source folder has no layer yet.
#
#   scripts/check-layers.sh [root] [QtWidgets include folder]
#
# The table below is the layer order, from the bottom. A folder may include
# its own layer and the layers beneath it. `platform/` libraries include only
# `platform/`, and each `external/` stand-in only itself. A new folder gets a
# line here before it builds. app/l10n/generated is written into the build
# tree (the message tables) and included from there.
set -u
root=${1:-.}
widgets=${2:-}
cd "$root" || exit 2

layers=(
  "0 app/models/record_kit app/common/foundation"
  "1 app/enum"
  "2 app/models app/models/clash_config app/models/references"
  "3 app/common/files app/common/settings app/common/net app/common/tasks app/common/core_config app/common/proxies app/common/system app/common/input"
  "4 app/database"
  "5 app/common/backup app/common/migration app/common/startup"
  "6 app/core app/core/desktop packages app/common/errors"
  "6 app/common/probes"
  "7 app/providers app/providers/state app/providers/action app/providers/actions"
  "8 app/common/ui app/widgets app/icons app/l10n app/l10n/intl app/l10n/generator app/l10n/generated platform/ui platform/cells_widgets"
  "9 app/manager app/pages app/views app/features app/larkmoor"
  "10 app host"
  "6 app/common/window app/common/tray"
  "7 app/state"
  "9 app/bootstrap"
  "0 platform/cells platform/colour platform/networksetup platform/autostart platform/process platform/fonts platform/qrcode platform/applink"
)
# Layers up to this one hold data and state: no widget headers there.
last_data_layer=7

declare -A rank=()
for line in "${layers[@]}"; do
  read -r r folders <<<"$line"
  for f in $folders; do rank[$f]=$r; done
done

# The layer of a folder: its own line, else the nearest listed parent that
# claims its subfolders (packages, app/views, external stand-ins).
# Sets `layer` (empty when the folder has none).
layer_of() {
  local d=$1
  layer=${rank[$d]-}
  [[ -n "$layer" ]] && return
  case "$d" in
    packages/*) layer=${rank[packages]} ;;
    app/views/*) layer=${rank[app/views]} ;;
    app/features/*) layer=${rank[app/features]} ;;
    app/widgets/*) layer=${rank[app/widgets]} ;;
    host/*) layer=${rank[host]} ;;
    external/*) layer=0 ;;
  esac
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
    layer_of "$tdir"
    theirs=$layer
    if [[ "$tdir" == tests* || "$tdir" == bench* ]]; then
      fail "$file:$num: includes $target, test or benchmark code"
    elif [[ -z "$theirs" ]]; then
      fail "$file:$num: includes $target, whose folder has no layer"
    elif (( theirs > mine )); then
      fail "$file:$num: includes $target, a layer above ($dir is layer $mine, $tdir layer $theirs)"
    fi
  elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
    header=${BASH_REMATCH[1]}
    if (( mine <= last_data_layer )) && [[ "$dir" != platform/cells_widgets && "$dir" != platform/ui ]] \
        && is_widget_header "$header"; then
      fail "$file:$num: data or state code includes the widget header <$header>"
    fi
  fi
done < <([[ -n "$files" ]] && grep -Hn '^[[:space:]]*#[[:space:]]*include' $files)

if (( status == 0 )); then
  echo "layers: every include points down"
fi
exit $status
