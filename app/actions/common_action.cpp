/*
 * Carries out commands by updating cells, calling the core and showing dialogs. Both update checks
 * take the release host from the settings and the running version from `updateSourceProvider`,
 * fetch a manifest and hand it through `_offerQuietly` to `checkUpdateResultHandle`. That method
 * builds the dialog text, waits for the answer, and then opens the download page, turns the
 * automatic check off, or changes nothing. Because the object can go during a wait, these
 * coroutines take a weak pointer beforehand and test it before they touch members again.
 */
#include "app/actions/common_action.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/text/message_lookup.h"
#include "app/common/net/release_changelog.h"
#include "app/common/net/release_check.h"
#include "app/common/net/request.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_method.h"
#include "app/actions/run_control.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/run_state.h"
#include "app/state/global_state.h"

#include "platform/cells/task.h"

#include <QDesktopServices>

#include <nlohmann/json.hpp>

#include <exception>

namespace common_action_detail {

void openWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return;
    QDesktopServices::openUrl(url);
}

// The version is copied when this runs, so the package info has to be loaded before that.
UpdateSource productUpdateSource()
{
    UpdateSource source;
    source.runningVersion = globalState().packageInfo().version;
    source.openLink = &openWebLink;
    return source;
}

// None for a missing key and for a value that is not a string, such as null or a number. The type
// is tested first because `get<std::string>` throws on any other type.
std::optional<QString> textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// There is no default label, so a compiler that checks switches over enums can point out a type
// added later. `unknown` gives the empty text; `_changelogSpans` skips such groups before asking.
QString headingOf(ChangelogType type)
{
    switch (type) {
    case ChangelogType::breaking:
        return lookupMessage(QStringLiteral("changelogBreaking"));
    case ChangelogType::feat:
        return lookupMessage(QStringLiteral("changelogFeatures"));
    case ChangelogType::fix:
        return lookupMessage(QStringLiteral("changelogFixes"));
    case ChangelogType::perf:
        return lookupMessage(QStringLiteral("changelogPerformance"));
    case ChangelogType::revert:
        return lookupMessage(QStringLiteral("changelogReverts"));
    case ChangelogType::unknown:
        break;
    }
    return {};
}

// A free coroutine, not a coroutine lambda: its parameters are copied into its frame, so the run
// control lives until `setRunning` ends, even when the lambda that called it is gone.
QCoro::Task<> runToggle(std::shared_ptr<RunControl> setup, bool target, bool initialize)
{
    SetRunningOptions options;
    options.initialize = initialize;
    (void)co_await setup->setRunning(target, options);
}

} // namespace common_action_detail

using namespace common_action_detail;

const cells::Provider<UpdateSource> updateSourceProvider{
    "updateSourceProvider", [](cells::Ref &) { return productUpdateSource(); }, cells::Lifetime::keepAlive};

const cells::Provider<std::shared_ptr<CommonAction>> commonActionProvider{
    "commonActionProvider", [](cells::Ref &ref) { return std::make_shared<CommonAction>(ref.container()); }, cells::Lifetime::keepAlive};

void CommonAction::toggleRunning()
{
    // Both flags are fixed at the press, before the task runs. Stopped with start-up not attached
    // gives target true and initialize true; stopped after it gives true and false; running gives
    // false and false.
    const bool target = !_container.read(isStartProvider);
    const bool initialize = target && !_container.read(initProvider);
    const std::shared_ptr<RunControl> setup = _container.read(runControlProvider);
    std::function<QCoro::Task<>()> toggle = [setup, target, initialize] {
        return runToggle(setup, target, initialize);
    };
    cells::spawn(globalState().safeRun(std::move(toggle)), QStringLiteral("CommonAction.toggleRunning"));
}

std::function<void()> CommonAction::toggleRunningCallback()
{
    // Holding a weak pointer keeps a long-lived menu from extending this object's life.
    // `weak_from_this` needs an object owned by a shared_ptr, as `commonActionProvider` makes it.
    return [weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->toggleRunning();
    };
}

void CommonAction::updateMode()
{
    static const QList<Mode> cycle = {Mode::rule, Mode::global, Mode::direct};
    _container.notifier(patchClashConfigProvider).update([](const PatchClashConfig &config) {
        // A mode outside the cycle has index -1 and stays as it is; without the test, (-1 + 1) % 3
        // = 0 would turn it into rule.
        const qsizetype at = cycle.indexOf(config.mode);
        if (at < 0)
            return config;
        // The remainder closes the circle: direct is at 2, and (2 + 1) % 3 = 0 is rule.
        const Mode next = cycle.at((at + 1) % cycle.size());
        return config.copyWith([next](PatchClashConfig &c) { c.mode = next; });
    });
}

// Each call is caught by itself, so one failure does not cost the other value: when the speed
// fails and the totals arrive, only `current` is none.
QCoro::Task<std::optional<Traffic>> CommonAction::_readTraffic(QCoro::Task<Traffic> call)
{
    std::exception_ptr failure;
    try {
        co_return co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    commonPrint().log(QStringLiteral("updateTraffic error: ") + compactError(failure), coreFailureLogLevel(failure));
    co_return std::nullopt;
}

QCoro::Task<TrafficReading> CommonAction::readTraffic()
{
    TrafficReading reading;
    // Catches what is raised outside `_readTraffic`, such as a failing cell read or a core call
    // that throws before it returns its task.
    try {
        const bool onlyProxy = _container.read(appSettingProvider).onlyStatisticsProxy;
        CoreController *core = _container.read(coreHandlerProvider);
        // Both calls are under way before either is awaited.
        QCoro::Task<std::optional<Traffic>> currentCall = _readTraffic(core->getTraffic(onlyProxy));
        QCoro::Task<std::optional<Traffic>> totalCall = _readTraffic(core->getTotalTraffic(onlyProxy));
        // Waiting in turn takes about as long as the slower call, since both already run. A failed
        // call arrives here as none, so it does not keep the second one from being awaited.
        reading.current = co_await std::move(currentCall);
        reading.total = co_await std::move(totalCall);
    } catch (...) {
        commonPrint().log(QStringLiteral("updateTraffic error: ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
    co_return reading;
}

void CommonAction::updateSpeedStatistics()
{
    // The flip works on the settings that `update` passes in, not on a copy read earlier, so other
    // settings are not overwritten with old values.
    _container.notifier(appSettingProvider).update([](const AppSettingProps &settings) {
        return settings.copyWith([](AppSettingProps &s) { s.showTrayTitle = !s.showTrayTitle; });
    });
}

std::function<void()> CommonAction::updateSpeedStatisticsCallback()
{
    return [weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->updateSpeedStatistics();
    };
}

std::optional<QString> CommonAction::_releaseHost() const
{
    // Read anew for each check, so a host set later counts from the next check on.
    QString host = _container.read(lookupEndpointsProvider).releaseOrigin();
    if (host.isEmpty()) {
        commonPrint().log(QStringLiteral("no release host is set, the update check is skipped"));
        return std::nullopt;
    }
    return host;
}

QCoro::Task<bool> CommonAction::autoCheckUpdate()
{
    if (!_container.read(appSettingProvider).autoCheckUpdate)
        co_return false;
    const std::optional<QString> host = _releaseHost();
    if (!host)
        co_return false;
    const auto weak = weak_from_this();
    std::optional<JsonMap> manifest;
    std::exception_ptr failure;
    try {
        const UpdateSource source = _container.read(updateSourceProvider);
        manifest = co_await request().checkForUpdate(*host, source.runningVersion);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        commonPrint().log(QStringLiteral("checkForUpdate failed: ") + compactError(failure), LogLevel::warning);
        co_return false;
    }
    // `this` may be destroyed by now, so no member is touched between the wait and this test.
    if (!weak.lock())
        co_return false;
    const CheckUpdateResultHandleOptions automatic;
    co_await _offerQuietly(manifest, automatic);
    // Rests on the manifest alone: still true when the user dismissed the dialog or when showing
    // it failed and was logged.
    co_return manifest.has_value();
}

QCoro::Task<> CommonAction::checkUpdate()
{
    // A check that runs already answers this press too.
    if (_container.read(loadingProvider(LoadingTag::checkUpdate)))
        co_return;
    const std::optional<QString> host = _releaseHost();
    if (!host) {
        // The user asked: a check that asks nobody says so.
        dialogs().showNotifier(lookupMessage(QStringLiteral("noUpdateSourceTip")), MessageLevel::info);
        co_return;
    }
    const auto weak = weak_from_this();
    // A manifest that cannot be fetched says nothing about the version: the
    // failure is shown as a dialog titled like the check, never "up to date".
    std::function<QCoro::Task<std::optional<JsonMap>>()> fetch = [container = &_container, host = *host] {
        const UpdateSource source = container->read(updateSourceProvider);
        return request().checkForUpdate(host, source.runningVersion);
    };
    // The options and the task get names before the `co_await`, because GCC 12 can destroy a
    // temporary inside such an expression twice.
    LoadingRunOptions options{.title = lookupMessage(QStringLiteral("checkUpdate")), .cells = &_container};
    auto running = globalState().loadingRun(std::move(fetch), LoadingTag::checkUpdate, std::move(options));
    // Two levels of none: the outer one means the run gave no result and ends the check here, the
    // inner one means the check finished without a release to offer. Merging them would report a
    // failed fetch as "up to date".
    const std::optional<std::optional<JsonMap>> fetched = co_await std::move(running);
    if (!weak.lock() || !fetched)
        co_return;
    CheckUpdateResultHandleOptions handle;
    handle.isUser = true;
    co_await _offerQuietly(*fetched, handle);
}

// The last step of both checks. The catch keeps a failing dialog from reaching their callers.
QCoro::Task<> CommonAction::_offerQuietly(std::optional<JsonMap> manifest, CheckUpdateResultHandleOptions options)
{
    std::exception_ptr failure;
    try {
        co_await checkUpdateResultHandle(std::move(manifest), options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        commonPrint().log(QStringLiteral("checkUpdateResultHandle failed: ") + compactError(failure),
                          LogLevel::warning);
}

QCoro::Task<> CommonAction::checkUpdateResultHandle(std::optional<JsonMap> manifest,
                                                    CheckUpdateResultHandleOptions options)
{
    // Without a manifest the automatic check stays silent; only a user who asked gets an answer.
    if (!manifest) {
        if (!options.isUser)
            co_return;
        MessageDialog dialog;
        dialog.title = lookupMessage(QStringLiteral("checkUpdate"));
        dialog.text = lookupMessage(QStringLiteral("checkUpdateError"));
        // A plain notice: one button.
        dialog.cancelable = false;
        (void)co_await dialogs().showMessage(dialog);
        co_return;
    }

    const auto weak = weak_from_this();
    const Json &json = manifest->json();
    MessageDialog dialog;
    dialog.title = lookupMessage(QStringLiteral("discoverNewVersion"));
    // A manifest without "tag_name" still gives a dialog, with an empty tag; a missing "body" is
    // passed on as none.
    dialog.text = _releaseSpan(textOf(json, "tag_name").value_or(QString()), textOf(json, "body"));
    dialog.confirmText = lookupMessage(QStringLiteral("goDownload"));
    // The labels differ because the button does: for a user it only closes the dialog, after an
    // automatic check it also stops later ones.
    dialog.cancelText = lookupMessage(options.isUser ? QStringLiteral("cancel") : QStringLiteral("noLongerRemind"));
    const std::optional<bool> answer = co_await dialogs().showMessage(dialog);
    // None means the dialog ended without a choice. That must not count as the cancel button,
    // which would turn the automatic check off.
    if (!answer || !weak.lock())
        co_return;
    if (*answer) {
        const UpdateSource source = _container.read(updateSourceProvider);
        // Read again because the settings may have changed while the dialog was open; when the
        // host is now empty, nothing opens. The path is appended as is, so an origin ending in a
        // slash would give two.
        const QString host = _container.read(lookupEndpointsProvider).releaseOrigin();
        if (source.openLink && !host.isEmpty())
            source.openLink(QUrl(host + QStringLiteral("/download")));
        co_return;
    }
    if (options.isUser)
        co_return;
    // Reached only by a refusal after an automatic check; `autoCheckUpdate` then returns at its
    // first test.
    _container.notifier(appSettingProvider).update([](const AppSettingProps &settings) {
        return settings.copyWith([](AppSettingProps &s) { s.autoCheckUpdate = false; });
    });
}

// With a tag "v2" and two plain items "a" and "b" the text is "v2 \n\n- a \n- b \n". A structured
// changelog returns earlier and leaves the plain items out.
QString CommonAction::_releaseSpan(const QString &tag, const std::optional<QString> &body)
{
    QString text = tag + QStringLiteral(" \n");
    if (const std::optional<ChangelogVersion> changelog = parseReleaseChangelog(body)) {
        text += _changelogSpans(*changelog);
        return text;
    }
    text += QStringLiteral("\n");
    for (const QString &item : releasecheck::parseReleaseBody(body))
        text += QStringLiteral("- ") + item + QStringLiteral(" \n");
    return text;
}

QString CommonAction::_changelogSpans(const ChangelogVersion &changelog)
{
    QString text;
    for (const ChangelogGroup &group : changelog.groups) {
        // The entries of an unknown group are dropped with it, as it has no heading. If every
        // group is unknown the result is empty and the dialog shows just the tag.
        if (group.type == ChangelogType::unknown)
            continue;
        text += QStringLiteral("\n") + headingOf(group.type) + QStringLiteral("\n");
        for (const ChangelogEntry &entry : group.entries)
            text += QStringLiteral("• ") + entry.text + QStringLiteral("\n");
    }
    return text;
}
