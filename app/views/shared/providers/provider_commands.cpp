/*
 * Carries provider updates, side loads, previews and probes between the user interface, the core
 * and the disk. Failures arrive in two forms, a non-empty answer or an exception; the single
 * commands turn the first into the second, while the update of all collects both as messages. File
 * picks and editor saves meet in sideLoadProvider, which checks path and text, asks the core and
 * only then writes on a worker thread. The commands that change providers from the sheet end by
 * asking for the groups again.
 */
#include "app/views/shared/providers/provider_commands.h"

#include "app/core/errors/user_facing_error.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/base/message_exception.h"
#include "app/l10n/l10n.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/proxies_action.h"
#include "app/common/system/picker.h"
#include "app/providers/dialogs.h"
#include "app/state/global_state.h"
#include "app/views/shared/providers/provider_file.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>
#include <vector>

namespace providercommands {

// The write on a worker; its failure comes back as a value, so that it is
// raised again on the event loop with its own text.
std::exception_ptr writeProviderFileNow(const QString &path, const QByteArray &bytes)
{
    try {
        fileops::makeOwnerOnlyDirs(QFileInfo(path).absolutePath());
        fileops::writeFileAtomicallyNow(path, bytes);
        // A null pointer tells the caller that the write succeeded.
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// Both members empty means success. A raised failure leaves the message empty, since its
// assignment never completes.
struct Outcome
{
    QString message;
    std::exception_ptr failure;
};

// One update, its failure caught so that it never stops the others.
QCoro::Task<Outcome> updateCatching(std::shared_ptr<ProxiesAction> action, ExternalProvider provider)
{
    Outcome outcome;
    try {
        outcome.message = co_await action->updateProvider(std::move(provider));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// Turns a non-empty answer into an exception, so the guarded run sees a refused update the same
// way as a raised failure.
QCoro::Task<> updateOrRaise(std::shared_ptr<ProxiesAction> action, ExternalProvider provider)
{
    const QString answer = co_await action->updateProvider(std::move(provider));
    if (!answer.isEmpty())
        throw MessageException(answer);
}

QCoro::Task<> pickAndSideLoad(std::shared_ptr<ProxiesAction> action, Picker *picker, QString home,
                              ExternalProvider provider)
{
    auto picking = picker->pickerFile();
    const std::optional<PickedFile> picked = co_await std::move(picking);
    if (!picked)
        co_return;
    auto reading = picked->readBytes();
    QByteArray bytes = co_await std::move(reading);
    // The action is passed by reference; this frame's shared pointer keeps it alive until the load
    // ends.
    auto loading = sideLoadProvider(*action, std::move(home), std::move(provider), std::move(bytes));
    co_await std::move(loading);
}

} // namespace providercommands

QCoro::Task<> sideLoadProvider(ProxiesAction &action, QString home, ExternalProvider provider, QByteArray bytes)
{
    if (!provider.path || provider.path->isEmpty())
        co_return;
    const QString path = *provider.path;
    ensureProviderPath(home, path);
    // The decoded text goes only to the core. The write below uses the original bytes, so the file
    // matches the input byte for byte.
    std::optional<QString> text = decodeProviderFile(bytes);
    if (!text)
        throw MessageException(currentAppLocalizations().nonTextProviderFile());
    const QString answer = co_await action.sideLoadExternalProvider(provider, std::move(*text));
    if (!answer.isEmpty())
        throw MessageException(answer);
    // The folders on the way may have changed while the core worked.
    ensureProviderPath(home, path);
    // QtConcurrent::run stores its own copies of the path and the bytes, so the worker does not
    // read this frame.
    QFuture<std::exception_ptr> write = QtConcurrent::run(&providercommands::writeProviderFileNow, path, bytes);
    const std::exception_ptr failure = co_await write;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<QList<UpdatingMessage>> updateAllProviders(std::shared_ptr<ProxiesAction> action,
                                                       QList<ExternalProvider> providers)
{
    // Tasks start at once, so every update runs while the first is awaited.
    std::vector<QCoro::Task<providercommands::Outcome>> running;
    running.reserve(providers.size());
    for (const ExternalProvider &provider : providers)
        running.push_back(providercommands::updateCatching(action, provider));
    QList<UpdatingMessage> failures;
    // Awaits in list order, not in order of completion, so index i pairs each outcome with its
    // provider. With three providers that give an empty answer, "timeout" and a raised error, the
    // list gets two entries, for indexes 1 and 2, even if the last one finished first.
    for (std::size_t i = 0; i < running.size(); ++i) {
        const providercommands::Outcome outcome = co_await std::move(running[i]);
        const QString &name = providers[static_cast<qsizetype>(i)].name;
        if (outcome.failure)
            failures.append(UpdatingMessage{{}, name, userFacingErrorMessage(outcome.failure)});
        else if (!outcome.message.isEmpty())
            failures.append(UpdatingMessage{{}, name, outcome.message});
    }
    action->updateGroupsDebounce();
    showFailures(failures);
    co_return failures;
}

QCoro::Task<> syncProvider(std::shared_ptr<ProxiesAction> action, ExternalProvider provider)
{
    // Named, not temporaries of the awaited expression: those are not
    // destroyed reliably across the suspension.
    std::function<QCoro::Task<>()> update = [action, provider] {
        return providercommands::updateOrRaise(action, provider);
    };
    SafeRunOptions options;
    options.silence = false;
    auto run = globalState().safeRun(std::move(update), std::move(options));
    co_await std::move(run);
    action->updateGroupsDebounce();
}

QCoro::Task<QString> providerPreviewText(QString home, QString path, ProviderFile kind, RuleSetDump dump)
{
    // The path is checked here only for this branch, because readProviderText makes the same check
    // itself.
    if (kind == ProviderFile::ruleSet) {
        ensureProviderPath(home, path);
        auto dumping = dump(std::move(path));
        QString text = co_await std::move(dumping);
        co_return text;
    }
    auto reading = readProviderText(std::move(home), std::move(path));
    QString text = co_await std::move(reading);
    co_return text;
}

ProviderProbeKey providerProbeKey(const ExternalProvider &provider)
{
    // A changed updateAt gives a different key even when the path stays the same.
    return {provider.path, provider.updateAt};
}

QCoro::Task<ProviderProbe> probeProvider(std::shared_ptr<ClashProvidersAction> clash, QString home,
                                         ExternalProvider provider)
{
    auto probing = probeProviderFileTask(std::move(home), provider.path);
    // hasRemote starts false and turns true only if the lookup ends with a value. This await sits
    // outside the try block, so a failure of the file probe would pass on to the caller.
    ProviderProbe probe{co_await std::move(probing), false};
    try {
        auto looking = clash->remoteProviderOf(std::move(provider));
        probe.hasRemote = (co_await std::move(looking)).has_value();
    } catch (const std::exception &) {
        probe.hasRemote = false;
    }
    co_return probe;
}

QCoro::Task<> uploadProviderFile(std::shared_ptr<ProxiesAction> action, Picker &picker, QString home,
                                 ExternalProvider provider)
{
    // Only the picker's address is captured, so the caller must keep the picker alive until this
    // task ends; the rest is copied.
    std::function<QCoro::Task<>()> upload = [action, picker = &picker, home, provider] {
        return providercommands::pickAndSideLoad(action, picker, home, provider);
    };
    // Runs with the default options, unlike syncProvider, which sets silence to false.
    auto run = globalState().safeRun(std::move(upload));
    co_await std::move(run);
    action->updateGroupsDebounce();
}
