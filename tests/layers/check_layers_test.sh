#!/usr/bin/env bash
# The layer check on small trees: a clean tree passes, and each kind of wrong
# include fails with a line naming the file and what it includes.
set -u
check=$1
widgets=$(mktemp -d)
trap 'rm -rf "$tree" "$widgets"' EXIT
touch "$widgets/QWidget" "$widgets/QLabel"
failures=0

# A tree with an enumeration, a record over it, a service over the record, a
# kit widget over the record, a state cell, the global state over it, two
# actions (one includes the other), a shared proxy card, a dashboard card
# over it with a part in a subfolder, and a proxies view.
clean_tree() {
  tree=$(mktemp -d)
  mkdir -p "$tree"/app/{enum,models,common/net,widgets/chips,providers,state,actions,views/shared/proxies,views/dashboard/setup,views/proxies} \
    "$tree"/platform/cells
  echo '#include <QString>' >"$tree/app/enum/enums.h"
  printf '#include "app/enum/enums.h"\n#include "platform/cells/cells.h"\n' >"$tree/app/models/profile.h"
  echo '#include "app/models/profile.h"' >"$tree/app/common/net/request.h"
  printf '#include "app/models/profile.h"\n#include <QWidget>\n' >"$tree/app/widgets/chips/chip.h"
  echo '#include "app/common/net/request.h"' >"$tree/app/providers/profiles.h"
  echo '#include "app/providers/profiles.h"' >"$tree/app/actions/run_action.h"
  printf '#include "app/actions/setup_action.h"\n#include "app/actions/run_action.h"\n' \
    >"$tree/app/actions/setup_action.cpp"
  echo '#include "app/providers/profiles.h"' >"$tree/app/actions/setup_action.h"
  echo '#include "app/providers/profiles.h"' >"$tree/app/state/global_state.cpp"
  echo '#include "app/widgets/chips/chip.h"' >"$tree/app/views/shared/proxies/proxy_card.h"
  echo '#include "app/actions/run_action.h"' >"$tree/app/actions/run_action.cpp"
  printf '#include "app/widgets/chips/chip.h"\n#include "app/actions/setup_action.h"\n' \
    >"$tree/app/views/dashboard/card.h"
  echo '#include "app/views/shared/proxies/proxy_card.h"' >>"$tree/app/views/dashboard/card.h"
  echo '#include "app/views/dashboard/card.h"' >"$tree/app/views/dashboard/setup/setup_card.cpp"
  echo '#include "app/widgets/chips/chip.h"' >"$tree/app/views/proxies/proxy_item.h"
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
echo '#include "app/models/profile.h"' >>"$tree/app/enum/enums.h"
expect "an enumeration includes a model" 1 "app/enum/enums.h:2: includes app/models/profile.h, a layer above"

clean_tree
echo '#include "app/common/net/request.h"' >>"$tree/app/models/profile.h"
expect "a model includes a service" 1 "app/models/profile.h:3: includes app/common/net/request.h"

clean_tree
echo '#include "app/enum/enums.h"' >>"$tree/platform/cells/cells.h"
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
echo '#include "app/views/dashboard/card.h"' >>"$tree/app/widgets/chips/chip.h"
expect "a kit widget includes a screen" 1 "app/widgets/chips/chip.h:3: includes app/views/dashboard/card.h, a layer above"

clean_tree
echo '#include "app/views/proxies/proxy_item.h"' >>"$tree/app/views/dashboard/setup/setup_card.cpp"
expect "a dashboard part includes a proxies view" 1 \
  "app/views/dashboard/setup/setup_card.cpp:2: includes app/views/proxies/proxy_item.h, sideways from the view area app/views/dashboard into app/views/proxies"

clean_tree
echo '#include "app/actions/run_action.h"' >>"$tree/app/state/global_state.cpp"
expect "the global state includes an action" 1 \
  "app/state/global_state.cpp:2: includes app/actions/run_action.h, a layer above (app/state is global-state, app/actions is actions)"

clean_tree
echo '#include "app/views/dashboard/card.h"' >>"$tree/app/views/shared/proxies/proxy_card.h"
expect "a shared part includes a view area" 1 \
  "app/views/shared/proxies/proxy_card.h:2: includes app/views/dashboard/card.h, up from the shared part app/views/shared/proxies into the view area app/views/dashboard"

clean_tree
mkdir -p "$tree/app/views/shared/form"
echo '#include "app/views/shared/proxies/proxy_card.h"' >"$tree/app/views/shared/form/form_row.h"
expect "a shared part includes another" 1 \
  "app/views/shared/form/form_row.h:1: includes app/views/shared/proxies/proxy_card.h, sideways from the view area app/views/shared/form into app/views/shared/proxies"

clean_tree
echo '#include "app/actions/setup_action.h"' >>"$tree/app/actions/run_action.cpp"
expect "two actions include each other" 1 \
  "app/actions: these units include each other in a circle"

clean_tree
mkdir -p "$tree/app/somewhere"
touch "$tree/app/somewhere/thing.h"
expect "a folder without a layer" 1 "app/somewhere has no layer"

exit $((failures > 0))
