#!/usr/bin/env bash
# Moves the folders that held a layer other than their neighbours' to where
# their layer is, with the tests that mirror them: the foundation (the
# record kit and the helpers records need) into app/foundation, the start-up
# data beside the database, the error texts, probes, window and tray beside
# the core, the screen helpers beside the kit and the UI services beside the
# shell, the connection rows and lists into the kit's lists, the provider
# rows and the proxy cards with their grid into features beneath the
# proxies page and the dashboard, and the start button into the kit's
# buttons. Then rewrites every path to a moved file or
# folder (includes, CMake, scripts, README) and the layer table of
# scripts/check-layers.sh, and fixes the CMake lines of the folders that
# split.
#
#   scripts/move-into-layer-folders.sh     run at the root of a clean checkout, once
#   (it removes itself in its second commit)
#
# Two commits: the moves alone (git mv, so `git log --follow` keeps each
# file's history), then the rewrites. Files added to a moved folder after
# the table was written move with their folder: a folder line takes every
# file below it; a file line (a base name without extension, for both the
# header and the .cpp) sends one unit elsewhere. A test of a folder that
# splits follows the unit it tests (`<unit>_test.cpp`), else the folder's
# line. A second run refuses: the old folders are gone then.
#
# Table: "<folder> <new folder>" or "<folder>/<unit> <new folder>".
set -euo pipefail

read -r -d '' TABLE <<'TABLE_END' || true
# The foundation: the record kit, the JSON and YAML codecs and the tolerant
# readers, the text helpers, and the rest of the small helpers.
app/models/record_kit                          app/foundation/records
app/common/foundation                          app/foundation/base
app/common/foundation/bounded_json             app/foundation/codec
app/common/foundation/salvage                  app/foundation/codec
app/common/foundation/yaml_loader              app/foundation/codec
app/common/foundation/yaml_writer              app/foundation/codec
tests/common/foundation/yaml_test_suite_test   tests/foundation/codec
app/common/foundation/text_helpers             app/foundation/text
app/common/foundation/date_helpers             app/foundation/text
app/common/foundation/number_helpers           app/foundation/text
app/common/foundation/common_print             app/foundation/text
app/common/foundation/message_lookup           app/foundation/text
app/common/foundation/search_query             app/foundation/text
app/common/foundation/cidr                     app/foundation/text
tests/common/foundation/unique_label_test      tests/foundation/text
tests/common/foundation/web_uri_test           tests/foundation/text
# The data steps of start-up, above the database.
app/common/backup                              app/database/backup
app/common/migration                           app/database/migration
app/common/startup                             app/database/startup
# What links the core.
app/common/errors                              app/core/errors
app/common/probes                              app/core/probes
app/common/window                              app/core/window
app/common/tray                                app/core/tray
# The screen helpers with the kit; the UI services with the shell.
app/common/ui/service                          app/pages/services
app/common/ui                                  app/widgets/support
# The connection rows, their detail view and the painted lists in the kit;
# the speed ranking of the connections page beside it.
app/features/tracker                           app/views/connection
app/features/tracker/tracker_info_content      app/widgets/lists
app/features/tracker/tracker_info_detail_view  app/widgets/lists
app/features/tracker/tracker_info_list         app/widgets/lists
# The provider rows with their commands, files and editor, which the
# proxies page's providers sheet and the dashboard's profile detail both
# show: a feature beneath both.
app/views/proxies/provider_item                app/features/providers
app/views/proxies/providers_content            app/features/providers
app/views/proxies/provider_commands            app/features/providers
app/views/proxies/provider_file                app/features/providers
app/views/proxies/edit_provider                app/features/providers
# The proxy cards, their grid and a group's view with its tab content,
# which the proxies page and the dashboard's proxy-groups card both show.
app/views/proxies/proxy_group_view             app/features/proxies
app/views/proxies/proxies_tab_content          app/features/proxies
app/views/proxies/proxy_grid                   app/features/proxies
app/views/proxies/proxy_card                   app/features/proxies
app/views/proxies/proxy_card_live              app/features/proxies
app/views/proxies/proxies_list_content         app/features/proxies
app/views/proxies/select_group_proxy           app/features/proxies
app/views/proxies/painted_text_cache           app/features/proxies
# The start button, which the home page and the dashboard both place (its
# content from the cells is the home page's start_content).
app/views/dashboard/start_button               app/widgets/buttons
app/views/dashboard/start_button_content       app/widgets/buttons
TABLE_END

die() { echo "layermove: $*" >&2; exit 1; }
say() { echo "layermove: $*"; }

[[ -d .git || -f .git ]] && [[ -d app && -f scripts/check-layers.sh ]] || die "run me at the root of a Larkmoor checkout"
[[ -z "$(git status --porcelain --untracked-files=no)" ]] || die "the checkout has changes: commit them first"

# --- read the table -------------------------------------------------------
declare -A FOLDER_TO=() UNIT_TO=()
FOLDERS=()
while read -r a b rest; do
  [[ -z "${a:-}" || "$a" == \#* ]] && continue
  [[ -n "${b:-}" && -z "${rest:-}" ]] || die "bad table line: $a $b $rest"
  if [[ -d "$a" ]]; then
    FOLDER_TO[$a]=$b
    FOLDERS+=("$a")
  else
    UNIT_TO[$a]=$b
  fi
done <<<"$TABLE"
(( ${#FOLDERS[@]} )) || die "no folder of the table is in the tree: were they moved before?"

# The tests of an app folder: tests/ and the path below app/.
mirror() { echo "tests/${1#app/}"; }

# The moved folder a path lies in (the longest), or empty.
folder_of() {
  local p=$1 best="" f
  for f in "${FOLDERS[@]}" $(for f in "${FOLDERS[@]}"; do mirror "$f"; done); do
    if [[ "$p" == "$f"/* && ${#f} -gt ${#best} ]]; then best=$f; fi
  done
  echo "$best"
}

# Where a folder goes: app folders by the table, their tests mirroring.
folder_dest() {
  local f=$1 a
  if [[ -n "${FOLDER_TO[$f]-}" ]]; then echo "${FOLDER_TO[$f]}"; return; fi
  for a in "${FOLDERS[@]}"; do
    if [[ "$(mirror "$a")" == "$f" ]]; then mirror "${FOLDER_TO[$a]}"; return; fi
  done
}

# --- plan the moves ---------------------------------------------------------
declare -A DEST=() TAKEN=()
plan() {
  local src=$1 dst=$2
  [[ -z "${DEST[$src]-}" ]] || return 0
  [[ "$src" == "$dst" ]] && return 0
  [[ -z "${TAKEN[$dst]-}" ]] || die "two files move to $dst"
  [[ ! -e "$dst" ]] || die "$dst exists already"
  DEST[$src]=$dst
  TAKEN[$dst]=1
}

# Units sent elsewhere by a line of their own, with the tests of a unit in
# a folder that splits.
for unit in "${!UNIT_TO[@]}"; do
  to=${UNIT_TO[$unit]}
  found=0
  for ext in h cpp; do
    if [[ -n "$(git ls-files -- "$unit.$ext")" ]]; then
      plan "$unit.$ext" "$to/${unit##*/}.$ext"
      found=1
    fi
  done
  (( found )) || die "the table names $unit, which is not in the tree"
done

while IFS= read -r file; do
  folder=$(folder_of "$file")
  [[ -n "$folder" ]] || continue
  [[ -z "${DEST[$file]-}" ]] || continue
  rel=${file#"$folder"/}
  to=$(folder_dest "$folder")
  if [[ "$folder" == tests/* && "$rel" != */* ]]; then
    base=${rel%.*}
    stem=${base%_test}
    app_folder="app/${folder#tests/}"
    for ext in h cpp; do
      if [[ -n "${DEST[$app_folder/$stem.$ext]-}" ]]; then
        target=${DEST[$app_folder/$stem.$ext]}
        to=$(mirror "${target%/*}")
        break
      fi
    done
  fi
  plan "$file" "$to/$rel"
done < <(git ls-files -- $(for f in "${FOLDERS[@]}"; do echo "$f"; mirror "$f"; done))

untracked=$(git ls-files --others --exclude-standard -- $(for f in "${FOLDERS[@]}"; do echo "$f"; mirror "$f"; done))
[[ -z "$untracked" ]] || die "untracked files in the moved folders (add or remove them first): $untracked"

# --- move -------------------------------------------------------------------
moves=0
while IFS= read -r src; do
  dst=${DEST[$src]}
  mkdir -p "${dst%/*}"
  git mv "$src" "$dst"
  moves=$((moves + 1))
done < <(printf '%s\n' "${!DEST[@]}" | sort)
for f in "${FOLDERS[@]}"; do
  for d in "$f" "$(mirror "$f")"; do
    [[ -d "$d" ]] && find "$d" -depth -type d -empty -delete
  done
done
say "moved $moves files"
git commit -q -m "Folders by layer: the foundation, start-up data, core parts, screen helpers, UI services, connection rows, provider rows, proxy grid and start button moved

Moves only (git mv); the paths that name them are rewritten in the next commit."
say "committed the moves: $(git log -1 --format=%h)"

# --- rewrite paths ------------------------------------------------------------
map=$(mktemp)
folders=$(mktemp)
trap 'rm -f "$map" "$folders"' EXIT
for src in "${!DEST[@]}"; do printf '%s\t%s\n' "$src" "${DEST[$src]}"; done >"$map"

# Every old folder with where its files went: one folder, or several when it
# split (the folder's own line first).
for f in "${FOLDERS[@]}" $(for f in "${FOLDERS[@]}"; do mirror "$f"; done); do
  dests=$(for src in "${!DEST[@]}"; do
            if [[ "$src" == "$f"/* && "${src#"$f"/}" != */* ]]; then d=${DEST[$src]}; echo "${d%/*}"; fi
          done | sort -u)
  main=$(folder_dest "$f")
  others=$(grep -vxF "$main" <<<"$dests" || true)
  printf '%s\t%s\n' "$f" "$(echo $main $others)"
done >"$folders"

# The CMake lines of the connection rows' old library: its files joined the
# kit and the connections page, which build them already.
replaced=()
replace() {
  local file=$1
  LAYERMOVE_FROM=$2 LAYERMOVE_TO=$3 perl -0pi -e '
    my $from = $ENV{LAYERMOVE_FROM}; my $to = $ENV{LAYERMOVE_TO};
    s/$from/my $r = $to; my @c = ($1, $2); $r =~ s{\$([12])}{$c[$1 - 1] \/\/ ""}ge; $r/e or die "not found\n";
  ' "$file" || die "$file: could not find /$2/"
  replaced+=("$file")
}
replace app/CMakeLists.txt 'larkmoor_library\(larkmoor_tracker DIRS features/tracker\n[^\n]*\n' ''
replace app/CMakeLists.txt 'LIBS larkmoor_editor larkmoor_tracker ' 'LIBS larkmoor_editor '
replace tests/CMakeLists.txt 'DIRS features/tracker views/connection' 'DIRS views/connection'
# Test files whose helpers share a name land in one unity batch now.
replace tests/CMakeLists.txt '(larkmoor_test_program\(foundation DIRS [^\n]*\n)' \
  '$1# Its helper records share names with common_print_test.cpp, a neighbour now.
set_source_files_properties(foundation/text/search_query_test.cpp
  TARGET_DIRECTORY foundation_tests PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
'
replace app/CMakeLists.txt ' features/ip_quality(?=[ \n])' ' features/ip_quality features/providers features/proxies'
replace bench/CMakeLists.txt 'trackers_bench PRIVATE larkmoor_tracker ' 'trackers_bench PRIVATE larkmoor_views '
replace tests/fuzz/CMakeLists.txt '"\$\{root\}/app/common/foundation/\*\.cpp"' \
  '"${root}/app/foundation/base/*.cpp" "${root}/app/foundation/codec/*.cpp" "${root}/app/foundation/text/*.cpp"'

mapfile -t texts < <(git ls-files -- . ':!*.png' ':!*.svg' ':!*.ttf' ':!*.ttc' ':!*.dat' ':!*.mmdb' ':!*.metadb' \
  ':!scripts/move-into-layer-folders.sh' | while IFS= read -r f; do [[ -f "$f" ]] && grep -Il . "$f" || true; done)
LAYERMOVE_MAP="$map" LAYERMOVE_FOLDERS="$folders" perl -e '
  my (%to, %dir);
  open my $m, "<", $ENV{LAYERMOVE_MAP} or die; while (<$m>) { chomp; my ($a, $b) = split /\t/; $to{$a} = $b; }
  open my $d, "<", $ENV{LAYERMOVE_FOLDERS} or die;
  while (<$d>) { chomp; my ($a, $b) = split /\t/; $dir{$a} = [split / /, $b]; }
  my @dirs = sort { length($b) <=> length($a) } keys %dir;
  my $dirs_re = join "|", map { quotemeta } @dirs;
  for my $f (@ARGV) {
    open my $in, "<", $f or next; local $/; my $text = <$in>; close $in;
    my $before = $text;
    # Paths of moved files.
    $text =~ s{(?<![\w.-])((?:app|tests)/[\w./-]+?\.(?:h|cpp))(?!\w|\.\w)}{ exists $to{$1} ? $to{$1} : $1 }ge;
    if ($f =~ m{(^|/)CMakeLists\.txt$}) {
      # Folders relative to the CMake file (app/ or tests/): a folder that
      # split becomes all its folders.
      my $base = $f =~ m{^(app|tests)/CMakeLists\.txt$} ? "$1/" : "";
      if ($base ne "") {
        for my $old (@dirs) {
          next unless index($old, $base) == 0;
          my $rel = substr($old, length $base);
          my $new = join " ", map { substr($_, length $base) } @{$dir{$old}};
          $text =~ s{(?<=[\s(])\Q$rel\E(?=[\s)])}{$new}g;
        }
      }
    }
    if ($f eq "scripts/check-layers.sh") {
      # The layer table: a folder that split gets a line per folder.
      $text =~ s{^($dirs_re)([ \t]+)(\S+)$}{
        my ($old, $pad, $layer) = ($1, $2, $3); my $w = length($old) + length($pad);
        join "\n", map { sprintf "%-*s%s", ($w > length($_) ? $w : length($_) + 1), $_, $layer } @{$dir{$old}}
      }gme;
    }
    # Folders named elsewhere (comments, README, scripts).
    $text =~ s{(?<![\w.-])($dirs_re)(?![\w-]|/\w)}{
      my @n = @{$dir{$1}}; $f =~ /\.md$/ && @n > 1 ? join("`, `", @n) : join(" ", @n)
    }ge;
    $text =~ s{(?<![\w.-])($dirs_re)/(?=[\w*])}{$dir{$1}[0]/}g;
    next if $before eq $text;
    open my $out, ">", $f or die "$f: $!"; print $out $text; close $out;
    print "$f\n";
  }
' "${texts[@]}" >"$map.changed"
printf '%s\n' "${replaced[@]}" >>"$map.changed"
say "rewrote paths in $(sort -u "$map.changed" | wc -l) files"

# The README: the core's parts in the core's rows.
perl -0pi -e '
  my @rows;
  while (s{^(\| \| `app/core/(?:probes|window|errors)`[^\n]*\n)}{}m) { push @rows, $1; }
  s{^(\| core \| `app/core`[^\n]*\n)}{$1 . join("", @rows)}me or die "no core row\n" if @rows;
  # The folders that had no row: the UI services and the provider rows.
  s{^(\| \| `app/widgets/support` [^\n]*\n)}{$1| ui services | `app/pages/services` | the services the UI installs for the state layer: the dialog service over the kit\x27s dialogs, the failure details sheet, the desktop file picker |\n}m
    or warn "layermove: README: no row of app/widgets/support\n";
  s{^(\| \| `app/views/proxies` [^\n]*\n|\| screens \| `app/views/proxies` [^\n]*\n)}{$1| | `app/features/providers` | the rows of the core\x27s providers (`ProviderItem`), their commands, files and editor, which the providers sheet and the dashboard\x27s profile detail both show |\n| | `app/features/proxies` | the proxy cards (`proxy_card.h`, `proxy_card_live.h`), their grid and a group\x27s view with its tab and list content, which the proxies page and the dashboard\x27s proxy-groups card both show |\n}m
    or warn "layermove: README: no row of app/views/proxies\n";
' README.md

# Pending includes of the layer check that the moves cut.
gone=$(scripts/check-layers.sh . 2>/dev/null | sed -n 's/^layers: note: the pending include "\(.*\)" is gone.*/\1/p' || true)
while IFS= read -r entry; do
  [[ -n "$entry" ]] || continue
  read -r file target <<<"$entry"
  LAYERMOVE_FILE=$file LAYERMOVE_TARGET=$target perl -ni -e '
    print unless /^\Q$ENV{LAYERMOVE_FILE}\E\s+\Q$ENV{LAYERMOVE_TARGET}\E\s*$/' scripts/check-layers.sh
  echo "scripts/check-layers.sh"
done <<<"$gone" >>"$map.changed"

# --- what is left -------------------------------------------------------------
left=$(git ls-files -- app/common/foundation app/models/record_kit app/common/backup app/common/migration \
  app/common/startup app/common/errors app/common/probes app/common/window app/common/tray app/common/ui \
  app/features/tracker)
[[ -z "$left" ]] || die "files left behind: $left"
stale=$(git grep -nE '"app/(common/(foundation|backup|migration|startup|errors|probes|window|tray|ui)|models/record_kit|features/tracker)/' \
  -- . ':!scripts/move-into-layer-folders.sh' || true)
[[ -z "$stale" ]] || die "paths to moved files are left:"$'\n'"$stale"

sort -u "$map.changed" | xargs git add --
rm -f "$map.changed"
# The script goes with the move it made.
git rm -q scripts/move-into-layer-folders.sh
git commit -q -m "Paths follow the folders by layer: includes, CMake folder lists, the layer table and the README

The connection rows' library is gone: its rows and lists build in the kit,
its ranking with the connections page."
say "committed the rewrites: $(git log -1 --format=%h)"
say "done; build everything and run ctest"
