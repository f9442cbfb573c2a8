#pragma once

// Reactive state cells: the one container that holds the application's
// state, and the cells that screens, managers and actions watch and read.
//
// A cell is declared once, globally, by a definition object named
// `<thing>Provider`; each ProviderContainer builds its own instance of it
// on first use. Declare in a header, define in the .cpp:
//
//   // counter.h
//   class Counter : public cells::Notifier<int>
//   {
//   public:
//       int build(cells::Ref &) override { return 0; }
//       void increment() { update([](int n) { return n + 1; }); }
//   };
//   extern const cells::NotifierProvider<Counter> counterProvider;
//   extern const cells::Provider<QString> labelProvider;
//   extern const cells::ProviderFamily<bool, QString> isUpdatingProvider;
//   extern const cells::FutureProvider<IpInfo> outboundIpProvider;
//
//   // counter.cpp
//   const cells::NotifierProvider<Counter> counterProvider{"counterProvider", cells::Lifetime::keepAlive};
//
//   // A derived cell watching two others; it recomputes when either changes
//   // and its watchers hear of it only when the text differs.
//   const cells::Provider<QString> labelProvider{"labelProvider", [](cells::Ref &ref) {
//       const int count = ref.watch(counterProvider);
//       const bool logs = ref.watch(appSettingProvider.select(&AppSettingProps::openLogs));
//       return QStringLiteral("%1 %2").arg(count).arg(logs);
//   }};
//
//   // A family: isUpdatingProvider(key) names one member; equal keys, one cell.
//   const cells::ProviderFamily<bool, QString> isUpdatingProvider{
//       "isUpdatingProvider",
//       [](cells::Ref &ref, const QString &key) { return ref.watch(updatingKeysProvider).contains(key); }};
//
//   // An asynchronous cell: loading, then data or error; a rebuild keeps
//   // the last value while it loads.
//   const cells::FutureProvider<IpInfo> outboundIpProvider{
//       "outboundIpProvider", [](cells::Ref &ref) -> QCoro::Task<IpInfo> {
//           const auto route = ref.watch(routeProvider);
//           IpInfo info = co_await lookUp(route);        // heavy work: co_await cells::runOnWorker(fn, args)
//           co_return info;
//       }};
//
//   // Code that is not a screen: read, change, listen (the subscription ends
//   // with its owner).
//   container.notifier(counterProvider).increment();
//   const QString label = container.read(labelProvider);
//   container.listen(this, coreStatusProvider, [this](const std::optional<CoreStatus> &previous, const CoreStatus &next) {
//       ...
//   }, {.fireImmediately = true});
//
//   // A part whose reruns wait for its owner (a screen's frame): a change
//   // calls `schedule` once, and the part runs at `runNow()`, seeing every
//   // change made until then.
//   cells::DeferredEffect list = container.deferredEffect(
//       [this](cells::Ref &ref) { _list->setContent(ref.watch(logsProvider)); },
//       [this] { frames.addPostFrameCallback([this] { list.runNow(); }, this); });
//
//   // A widget watching cells (platform/cells_widgets/cell_watcher.h): each
//   // part runs now and again when a cell it watched changes. The watcher
//   // is the widget's last member (`cells::CellWatcher _watch{this};`), so
//   // it ends before anything else of the widget goes.
//   _watch.part([this](cells::Ref &ref) {
//       const auto ip = ref.watch(outboundIpProvider);
//       _ipLabel->setText(ip.hasValue() ? ip.valueOrNull()->ip : QString());
//       _spinner->setVisible(ip.isLoading());
//   });
//
// How it works, and the decisions behind it:
// - Single-threaded: every container, cell and listener belongs to the
//   thread of the event loop that made the container.
// - Lazy and equality-gated: a change marks what depends on it; listeners
//   and watching parts then pull their cells up to date, and a cell
//   recomputes only when something it watched now has a value unequal (==)
//   to before, or a selected part changed. A cell nobody watches is not
//   recomputed until it is read. Types without == always count as changed.
//   Changes are delivered synchronously when the outermost write returns;
//   `container.batch(fn)` delivers several writes at once.
// - Builds are pure: a build (and a watching part) must not change other
//   cells; doing so throws a StateError. Listeners may change cells.
// - Failures: a build that throws puts its cell in error; reading or
//   watching it rethrows, so the failure reaches whatever depends on it. A
//   cycle of watches throws a CycleError naming the cycle. Failures in
//   listeners and parts go to the error reporter (errors.h).
// - Lifetime: cells are auto-dispose unless declared Lifetime::keepAlive.
//   An auto-dispose cell that nothing watches or listens to is disposed on
//   the next turn of the event loop, running its onDispose callbacks and
//   ending its own watches and listeners; `ref.keepAlive()` holds it.
//   What a build set up ends in reverse order, at its rebuild or disposal.
//   A container that goes disposes every cell, each before the cells it
//   watches.
// - Overrides: given to the root container at start-up, or to a nested
//   scope (`ProviderContainer scope(parent, {cell.overrideWithValue(x)})`).
//   An overridden cell lives in the scope that overrides it; every other
//   cell is shared with the parent, so a cell that watches a scoped cell
//   and is read inside the scope must be listed there too
//   (`derivedProvider.inScope()`).
// - Async: builds are QCoro coroutines; a build that has been overtaken
//   (rebuilt, disposed) has its result dropped. `container.future(cell)`
//   awaits the settled data. Time comes from the container's Clock, a
//   ManualClock in tests.

#include "platform/cells/async.h"
#include "platform/cells/clock.h"
#include "platform/cells/container.h"
#include "platform/cells/errors.h"
#include "platform/cells/notifier.h"
#include "platform/cells/provider.h"
#include "platform/cells/ref.h"
#include "platform/cells/task.h"
