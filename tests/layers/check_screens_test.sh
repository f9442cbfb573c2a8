#!/usr/bin/env bash
# The screen-shape check on small trees: a clean tree passes, and each kind
# of step out of the shape fails with a line naming the file.
set -u
check=$1
failures=0
tree=
# The tree of the case under way goes also when the run is cut short.
trap 'rm -rf "$tree"' EXIT

clean_tree() {
  tree=$(mktemp -d)
  mkdir -p "$tree"/app/{widgets/cards,views/logs,shell}
  printf '#include "app/models/log.h"\n#include "platform/cells/task.h"\n' >"$tree/app/widgets/cards/card.h"
  echo 'LogsContent logsContent(cells::Ref &ref) { return {ref.watch(logsProvider)}; }' \
    >"$tree/app/views/logs/logs_content.cpp"
  echo 'void LogsPage::clear() { action(logsActionProvider)->clear(); }' >"$tree/app/views/logs/logs_page.cpp"
  echo 'Screen::~Screen() { watch().close(); }' >"$tree/app/shell/screen.cpp"
}

# expect <name> <0 or 1> <text the output must hold>
expect() {
  local out code
  out=$("$check" "$tree" 2>&1)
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
expect "a clean tree passes" 0 "adapters read"

clean_tree
echo '#include "platform/cells/ref.h"' >>"$tree/app/widgets/cards/card.h"
expect "a kit widget includes cells" 1 "app/widgets/cards/card.h:3: a kit widget includes a cells header"

clean_tree
echo 'void pick(cells::Ref &ref) { ref.container().notifier(currentProfileIdProvider).setValue(1); }' \
  >>"$tree/app/views/logs/logs_content.cpp"
expect "an adapter writes a cell" 1 "app/views/logs/logs_content.cpp:2: a content adapter writes a cell"

clean_tree
echo 'void LogsPage::refresh() { container().read(coreHandlerProvider)->getLogs(); }' \
  >>"$tree/app/views/logs/logs_page.cpp"
expect "a screen reads the core handle" 1 "app/views/logs/logs_page.cpp:2: a screen reads the core handle"

clean_tree
echo 'QCoro::Task<qint64> LogsPage::count() { return coreController().getConnectionCount(); }' \
  >>"$tree/app/views/logs/logs_page.cpp"
expect "a screen calls the core" 1 "app/views/logs/logs_page.cpp:2: a screen calls the core"

clean_tree
echo 'LogsPage::~LogsPage() { watch().close(); }' >>"$tree/app/views/logs/logs_page.cpp"
expect "a page closes its watch" 1 "app/views/logs/logs_page.cpp:2: a watch is closed by hand"

clean_tree
mkdir -p "$tree/app/views/shared/form"
printf '#include "app/shell/screen.h"\nclass PickSheet : public Screen {};\n' >"$tree/app/views/shared/form/pick_sheet.h"
echo 'void PickSheet::build() { _watcher = new cells::CellWatcher(this); }' >"$tree/app/views/shared/form/pick_sheet.cpp"
expect "a shared sheet on the screen base watches" 0 "adapters read"

clean_tree
mkdir -p "$tree/app/views/shared/form"
echo 'class RuleRow : public ui::View { std::unique_ptr<cells::KeyedParts<QString>> _parts; };' \
  >"$tree/app/views/shared/form/rule_row.h"
expect "a shared row watches for itself" 1 "app/views/shared/form/rule_row.h:1: a shared part watches cells of its own"

clean_tree
mkdir -p "$tree/app/views/shared/proxies"
echo 'class ProxyGrid { std::unique_ptr<cells::KeyedParts<QString>> _parts; };' \
  >"$tree/app/views/shared/proxies/proxy_grid.h"
expect "the proxy grid watches its rows in view" 0 "adapters read"

clean_tree
printf '#include "app/shell/screen.h"\nclass LogsPage : public Screen\n{\n    ~LogsPage() override;\n};\n' \
  >"$tree/app/views/logs/logs_page.h"
printf 'LogsPage::~LogsPage()\n{\n    delete _scaffold;\n}\n' >>"$tree/app/views/logs/logs_page.cpp"
expect "a screen orders its teardown by hand" 1 \
  "app/views/logs/logs_page.cpp:2: a screen destructor has a body"

clean_tree
mkdir -p "$tree/app/views/shared/form" "$tree/app/views/profiles"
echo 'class SelectionSheetBase : public Screen {};' >"$tree/app/views/shared/form/selection_sheet.h"
printf 'class PickSheet final : public SelectionSheetBase\n{\n    ~PickSheet() override { action(setupActionProvider)->autoApplyProfile(); }\n};\n' \
  >"$tree/app/views/profiles/pick_sheet.h"
expect "a screen on a screen base applies from its destructor" 1 \
  "app/views/profiles/pick_sheet.h:3: a screen destructor has a body"

clean_tree
mkdir -p "$tree/app/editor"
printf 'class EditorPage : public Screen\n{\n    ~EditorPage() override\n    {\n        delete _scaffold;\n    }\n};\n' \
  >"$tree/app/editor/editor_page.h"
expect "a screen outside the views deletes its children again" 1 \
  "app/editor/editor_page.h:3: a screen destructor has a body"

clean_tree
printf '#include "app/shell/screen.h"\nclass LogsPage : public Screen\n{\n    ~LogsPage() override;\n    void leaving() override;\n};\n' \
  >"$tree/app/views/logs/logs_page.h"
printf 'LogsPage::~LogsPage() = default;\nvoid LogsPage::leaving() { action(logsActionProvider)->clear(); }\n' \
  >>"$tree/app/views/logs/logs_page.cpp"
echo 'class LogRow : public ui::View { ~LogRow() override { stop(); } };' >"$tree/app/views/logs/log_row.h"
expect "a defaulted screen destructor and a row that stops itself pass" 0 "adapters read"

(( failures == 0 ))
