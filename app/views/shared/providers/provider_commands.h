#pragma once

// The commands of the providers sheet that reach the core and the disk:
// loading bytes into a provider, the update of all and the sync of one.
// They take the proxies action, so tests hand in a recording one.

#include "app/models/app_state.h"
#include "app/models/core_results.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ClashProvidersAction;
class Picker;
class ProxiesAction;
enum class ProviderFile;

// The core's text form of a compiled rule set at a path.
using RuleSetDump = std::function<QCoro::Task<QString>(QString path)>;

// Loads `bytes` into the provider: nothing without a path; the path must
// lie inside `home` (the check's error is raised); the bytes must be strict
// UTF-8 (else MessageException "This external resource is not a text
// file"); the core checks the text first, and its non-empty answer is
// raised as a MessageException with nothing written. Only then are the
// unchanged bytes written to the path atomically, folders made as needed.
// Nothing is sent to the core unless every check passed.
QCoro::Task<> sideLoadProvider(ProxiesAction &action, QString home, ExternalProvider provider, QByteArray bytes);

// Updates every provider at once and waits for all of them: an empty
// answer is a success, a non-empty one or a raised failure (its
// user-facing text) becomes a message under the provider's name. The
// groups are then read again (debounced) and the failures shown with
// `showFailures`. Gives the failures in the order of `providers`.
QCoro::Task<QList<UpdatingMessage>> updateAllProviders(std::shared_ptr<ProxiesAction> action,
                                                       QList<ExternalProvider> providers);

// Updates one provider under the global state's guarded run, a failure
// shown in the "Tip" dialog (a non-empty answer is one); the groups are
// read again in every case.
QCoro::Task<> syncProvider(std::shared_ptr<ProxiesAction> action, ExternalProvider provider);

// The text the preview shows of the file at `path`, which must lie inside
// `home`: the core's dump for a rule set, else the file's text ("" for a
// missing file; the "not a text file" message for bytes that are not
// UTF-8). Failures pass on to the editor's loader.
QCoro::Task<QString> providerPreviewText(QString home, QString path, ProviderFile kind, RuleSetDump dump);

// What a row learns of its provider's file: the file kind and whether a
// stored remote rule provider stands behind it. A row holds the binary
// kind and no remote until its first probe ends.
struct ProviderProbe
{
    ProviderFile kind;
    bool hasRemote = false;

    friend bool operator==(const ProviderProbe &, const ProviderProbe &) = default;
};

// The row probes again when either of these changes.
struct ProviderProbeKey
{
    std::optional<QString> path;
    QDateTime updateAt;

    friend bool operator==(const ProviderProbeKey &, const ProviderProbeKey &) = default;
};
[[nodiscard]] ProviderProbeKey providerProbeKey(const ExternalProvider &provider);

// Probes the file on a worker (awaited) and asks for the stored remote
// provider; a failure of that lookup counts as none.
QCoro::Task<ProviderProbe> probeProvider(std::shared_ptr<ClashProvidersAction> clash, QString home,
                                         ExternalProvider provider);

// Upload: under the guarded run (a failure as an error notice), lets the
// user choose a file and loads its bytes with `sideLoadProvider`; nothing
// when none is chosen. The groups are read again afterwards.
QCoro::Task<> uploadProviderFile(std::shared_ptr<ProxiesAction> action, Picker &picker, QString home,
                                 ExternalProvider provider);
