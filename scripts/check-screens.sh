#!/usr/bin/env bash
# Fails where a screen steps out of the one shape:
#   - a kit widget (app/widgets) includes a cells header: the kit takes
#     plain content, never state (the coroutine glue of platform/cells,
#     task.h and microtask.h, holds no state and stays allowed);
#   - a content adapter (*_content.cpp) writes a cell: adapters only read,
#     every write is an action method;
#   - a screen (app/views, with the shared parts of app/views/shared) reads
#     the core handle or calls the process's core controller
#     (`coreController()`): it talks to the core through an action;
#   - a shared part (app/views/shared) keeps watchers of its own
#     (`CellWatcher`, `KeyedParts`) without being a screen: the screen that
#     shows it watches, and hands it content;
#   - anything but the screen base ends a watch by hand: teardown is the
#     base's job (makeScreen's Closing);
#   - a screen's destructor has a body (in app/views or anywhere else in
#     the app): Closing deletes the children before any member goes, so a
#     hand-made teardown deletes them twice, and work for when the user is
#     done with a page goes in `leaving()`, which the navigator calls.
#
#   scripts/check-screens.sh [root]
set -u
root=${1:-.}
cd "$root" || exit 2

status=0
report() {
  # report <what> <grep output>
  [[ -z "$2" ]] && return
  while IFS= read -r line; do echo "$line: $1"; done <<<"$2"
  status=1
}

sources() { find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort; }

kit=$(sources app/widgets)
[[ -n "$kit" ]] && report "a kit widget includes a cells header; take plain content instead" \
  "$(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/cells/' $kit \
      | grep -v '"platform/cells/\(task\|microtask\)\.h"' | cut -d: -f1,2)"

adapters=$(find app -type f -name '*_content.cpp' 2>/dev/null | sort)
[[ -n "$adapters" ]] && report "a content adapter writes a cell; move the write into an action" \
  "$(grep -Hn 'notifier(\|\.invalidate(\|\.refresh(' $adapters | cut -d: -f1,2)"

screens=$(sources app/views)
[[ -n "$screens" ]] && report "a screen reads the core handle; call an action instead" \
  "$(grep -Hn 'coreHandlerProvider' $screens | cut -d: -f1,2)"
[[ -n "$screens" ]] && report "a screen calls the core; call an action instead" \
  "$(grep -HnE '(^|[^[:alnum:]_])coreController\(\)' $screens | cut -d: -f1,2)"

# Shared parts that watch for themselves, each with its reason.
#   proxy_grid: the grid watches the live values of the rows in view only,
#   which only it knows as it scrolls.
SHARED_WATCHERS="app/views/shared/proxies/proxy_grid"
own_watchers=""
for file in $(sources app/views/shared); do
  unit=${file%.*}
  [[ " $SHARED_WATCHERS " == *" $unit "* ]] && continue
  grep -q 'app/shell/screen\.h' "$unit.h" "$unit.cpp" 2>/dev/null && continue
  found=$(grep -HnE '(^|[^[:alnum:]_])(CellWatcher|KeyedParts)([^[:alnum:]_]|$)' "$file" | cut -d: -f1,2)
  [[ -n "$found" ]] && own_watchers+="$found"$'\n'
done
report "a shared part watches cells of its own; let the screen that shows it watch" "${own_watchers%$'\n'}"

everything=$(sources app | grep -v '^app/shell/screen\.\(h\|cpp\)$')
[[ -n "$everything" ]] && report "a watch is closed by hand; screens made with makeScreen close it first" \
  "$(grep -Hn 'watch()\.close()' $everything | cut -d: -f1,2)"

# The screens: every class on the screen base, and every class on one of
# them, however deep.
screen_classes() {
  local known="Screen" found more
  while :; do
    found=$(sources app | xargs -r grep -hoE "class [A-Za-z_][A-Za-z0-9_]*( final)? *: *public ($known)([^A-Za-z0-9_]|$)" 2>/dev/null \
      | sed -E 's/^class ([A-Za-z0-9_]+).*/\1/' | sort -u)
    more=$(printf '%s\n' Screen $found | sort -u | paste -sd'|')
    [[ "$more" == "$known" ]] && break
    known=$more
  done
  printf '%s\n' "$known"
}
if [[ -n "$everything" ]]; then
  classes=$(screen_classes)
  # A destructor, in its class or out of it, whose body holds anything.
  bodies=$(perl -0777 -ne '
    my $classes = qr/^(?:'"$classes"')$/;
    while (/~([A-Za-z_]\w*)\s*\(\s*\)[^;{}]*\{\s*([^\s}])/g) {
      my ($name, $at) = ($1, $-[0]);
      next unless $name =~ $classes && $name ne "Screen";
      my $line = 1 + (substr($_, 0, $at) =~ tr/\n//);
      print "$ARGV:$line\n";
    }' $everything)
  report "a screen destructor has a body; the base tears down, and leaving work goes in leaving()" "$bodies"
fi

if (( status == 0 )); then
  echo "screens: adapters read, writes are actions, the base ends every watch"
fi
exit $status
