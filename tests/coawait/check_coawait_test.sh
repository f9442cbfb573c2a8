#!/usr/bin/env bash
# The co_await check on small trees: a clean tree passes, and each place a
# conditional can sit in a statement that awaits fails with the file and the
# line of its co_await.
set -u
check=$1
tree=
trap 'rm -rf "$tree"' EXIT
failures=0

# Awaiting code that does it right: values made in statements of their own,
# conditionals inside lambda bodies, in literals and comments, in co_return.
clean_tree() {
  tree=$(mktemp -d)
  mkdir -p "$tree/app/core/tray"
  cat >"$tree/app/core/tray/title.cpp" <<'CPP'
QCoro::Task<void> AppTray::updateTitle(bool showTrayTitle, Traffic traffic)
{
    QString title = showTrayTitle ? traffic.trayTitle() : QString();
    co_await _tray.setTitle(std::move(title));
    co_await _tray.setTitle(QStringLiteral("up ? down : none")); // a ? b : c
    /* co_await f(a ? b : c); */
    const auto rows = co_await QtConcurrent::run([showTrayTitle] {
        std::vector<int> out;
        out.push_back(showTrayTitle ? 1 : 2);
        return out;
    });
    co_await ns::Thing::call(std::chrono::milliseconds{1'000}, ::global);
    if (showTrayTitle) {
        co_await _tray.hide();
    }
    co_return rows.empty() ? std::nullopt : std::optional<int>(rows.front());
}
CPP
}

# plant <file> <code>: adds one awaiting function to the clean tree.
plant() {
  mkdir -p "$tree/${1%/*}"
  printf 'QCoro::Task<void> planted(bool on)\n{\n    prepare();\n%s\n}\n' "$2" >>"$tree/$1"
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
expect "a clean tree passes" 0 "no statement that awaits holds a conditional"

# name | file | planted body (line 4 of the planted function holds the co_await)
while IFS='|' read -r name file body; do
  clean_tree
  plant "$file" "$(printf '%b' "$body")"
  expect "$name" 1 "$file:4: a conditional in a statement that awaits"
done <<'CASES'
the tray title line|app/core/tray/app_tray.cpp|    co_await _tray.setTitle(on ? traffic.trayTitle() : QString());
an operand over several lines|app/actions/profiles_action.cpp|    co_await update(on\n                        ? profile.url\n                        : QString());
a conditional on the awaited result|app/core/desktop/lifecycle.cpp|    QString text = (co_await ask()) ? QString("a") : QString("b");
a conditional before the await|tests/state/state_test.cpp|    use(on ? QStringList{} : names, co_await ask());
a conditional in a brace initialiser|host/tray/tray.cpp|    co_await show(TraySpec{on ? icon : QString(), tip});
a conditional in an if head|platform/applink/link.cpp|    if (co_await ask() && (on ? names : other).isEmpty())\n        co_return;
a scoped conditional|external/brannock-core/core.cpp|    co_await send(on ? ns::Frame::ping() : ns::Frame());
CASES

exit $((failures > 0))
