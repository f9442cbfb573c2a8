#!/usr/bin/env bash
# The layer check on small trees: a clean tree passes, and each kind of wrong
# include fails with a line naming the file and what it includes.
set -u
check=$1
widgets=$(mktemp -d)
trap 'rm -rf "$tree" "$widgets"' EXIT
touch "$widgets/QWidget" "$widgets/QLabel"
failures=0

# A tree with one record, one service over it, a screen helper with a widget,
# a kit widget over the record and the helper, and a state cell.
clean_tree() {
  tree=$(mktemp -d)
  mkdir -p "$tree"/app/{models/record_kit,common/foundation,models,common/net,common/ui,widgets/chips,providers} \
    "$tree"/platform/cells
  echo '#include <QString>' >"$tree/app/models/record_kit/record.h"
  echo '#include "app/models/record_kit/record.h"' >"$tree/app/common/foundation/salvage.h"
  printf '#include "app/common/foundation/salvage.h"\n#include "platform/cells/cells.h"\n' >"$tree/app/models/profile.h"
  echo '#include "app/models/profile.h"' >"$tree/app/common/net/request.h"
  printf '#include "app/common/net/request.h"\n#include <QWidget>\n' >"$tree/app/common/ui/sizes.h"
  printf '#include "app/models/profile.h"\n#include "app/common/ui/sizes.h"\n' >"$tree/app/widgets/chips/chip.h"
  echo '#include "app/common/net/request.h"' >"$tree/app/providers/profiles.h"
  echo '#include "platform/cells/node.h"' >"$tree/platform/cells/cells.h"
}

# expect <name> <0 or 1> <text the output must hold>
expect() {
  local out code
  out=$("$check" "$tree" "$widgets" 2>&1)
  code=$?
  if [[ $code -ne $2 || "$out" != *"$3"* ]]; then
    echo "FAIL $1: exit $code, output:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
  rm -rf "$tree"
}

clean_tree
expect "a clean tree passes" 0 "every include points down"

clean_tree
echo '#include "app/models/profile.h"' >>"$tree/app/common/foundation/salvage.h"
expect "foundation includes a model" 1 "app/common/foundation/salvage.h:2: includes app/models/profile.h, a layer above"

clean_tree
echo '#include "app/common/net/request.h"' >>"$tree/app/models/profile.h"
expect "a model includes a service" 1 "app/models/profile.h:3: includes app/common/net/request.h"

clean_tree
echo '#include "app/models/record_kit/record.h"' >>"$tree/platform/cells/cells.h"
expect "a platform library includes the app" 1 "platform/cells/cells.h:2: a platform library includes"

clean_tree
echo '#include <QLabel>' >>"$tree/app/common/net/request.h"
expect "a service includes a widget header" 1 "includes the widget header <QLabel>"

clean_tree
echo '#include <QtWidgets/QPushButton>' >>"$tree/app/models/profile.h"
expect "a model includes a QtWidgets header" 1 "includes the widget header <QtWidgets/QPushButton>"

clean_tree
echo '#include "tests/support/test_env.h"' >>"$tree/app/common/net/request.h"
expect "app code includes a test helper" 1 "test or benchmark code"

clean_tree
echo '#include "app/providers/profiles.h"' >>"$tree/app/widgets/chips/chip.h"
expect "a kit widget includes a state cell" 1 \
  "app/widgets/chips/chip.h:3: includes app/providers/profiles.h, which widget-kit code may not include"

clean_tree
mkdir -p "$tree/app/somewhere"
touch "$tree/app/somewhere/thing.h"
expect "a folder without a layer" 1 "app/somewhere has no layer"

exit $((failures > 0))
