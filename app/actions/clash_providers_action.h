#pragma once

// The rule sets the application stores: their source and compiled files in
// the provider cache (made through the core, which also tells their
// behaviour and format), their rows, the removal of files that no row or
// URL owns any more, and a new apply of the current custom profile when it
// refers to a changed rule set. Also tells which profiles refer to a rule
// set, or to a profile used as a proxy provider.
//
// A download can take long: the stored row is read again afterwards, and a
// result for a row that was deleted or given a new URL meanwhile is dropped
// instead of overwriting the newer row.
//
// Options are named in a local before the `co_await` of the call: GCC 12
// destroys such a temporary twice there.

#include "app/enum/core_enums.h"
#include "app/models/rule_provider.h"
#include "platform/cells/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

struct ExternalProvider;
struct Profile;

struct PutProviderOptions
{
    // The rule set's text, compiled instead of downloading.
    std::optional<QByteArray> content;
    // The stored value being replaced: its files go when the new value's
    // file name differs, and its label counts for the new apply.
    std::optional<ClashProvider> previous;
    // Download again even when the URL is unchanged.
    bool refresh = false;
};

class ClashProvidersAction : public std::enable_shared_from_this<ClashProvidersAction>
{
public:
    explicit ClashProvidersAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ClashProvidersAction() = default;
    ClashProvidersAction(const ClashProvidersAction &) = delete;
    ClashProvidersAction &operator=(const ClashProvidersAction &) = delete;

    // The rule set as stored, or as found when its row went or changed its
    // URL meanwhile (then nothing is stored). A failure before the store
    // stores nothing and leaves no staging file.
    [[nodiscard]] virtual QCoro::Task<ClashProvider> putProvider(ClashProvider provider,
                                                                 PutProviderOptions options = {});
    // For the configuration build: the rule set with its core file made when
    // it was missing. Never raises; a failure gives the rule set unchanged.
    [[nodiscard]] virtual QCoro::Task<ClashProvider> prepare(ClashProvider provider);
    // Removes the row and the files in the background.
    virtual void delProvider(const ClashProvider &provider);
    // Downloads the rule set again. True when nothing changed; otherwise the
    // row is written, the profiles that refer to it are applied again, and
    // the answer is false.
    [[nodiscard]] virtual QCoro::Task<bool> syncRemote(ClashProvider provider);
    // The stored remote rule set whose core file backs the core's file rule
    // provider, if any.
    [[nodiscard]] virtual QCoro::Task<std::optional<ClashProvider>> remoteProviderOf(ExternalProvider provider);
    // Applies the current custom profile again (debounced) when it refers to
    // one of the labels: for kind proxy as a provider in a group's `use`, for
    // kind rule as a rule set of its rules or overrides.
    [[nodiscard]] virtual QCoro::Task<> applyIfReferenced(ProviderKind kind, QSet<QString> labels, bool force);
    // The same when one of its groups lists one of the proxies; not forced.
    [[nodiscard]] virtual QCoro::Task<> applyIfProxiesNamed(QSet<QString> names);
    // The profiles that refer to the rule set, in list order.
    [[nodiscard]] virtual QCoro::Task<QList<Profile>> profilesUsing(ClashProvider provider);
    [[nodiscard]] virtual QCoro::Task<QList<Profile>> profilesReferencing(ProviderKind kind, QString label);
    // The rules of the rule-set file at `path` as the core reads them; a
    // failure is the caller's.
    [[nodiscard]] virtual QCoro::Task<QString> dumpRuleSet(QString path);
    // What a read-only view of the rule set shows: the core's dump of its
    // file for a compiled (mrs) set, the file's text for any other format,
    // the empty text without a file. A failure is the caller's.
    [[nodiscard]] virtual QCoro::Task<QString> previewText(ClashProvider provider);
    // Moves the stored rule set at `from` to the final index `to` (counted
    // after its removal) and stores the new order.
    virtual void reorder(int from, int to);

private:
    // The row of that id, from the loaded list when there is one, else from
    // the table.
    [[nodiscard]] QCoro::Task<std::optional<ClashProvider>> _storedRow(qint64 id);
    // Has the core (re)make the source file (downloading it when `fetch`)
    // and its compiled file; the provider with the behaviour and format the
    // core found. A compiled file that does not belong goes.
    [[nodiscard]] QCoro::Task<ClashProvider> _compile(ClashProvider provider, bool fetch);
    // The same for given text, through staging files beside the source
    // that are gone afterwards on every path.
    [[nodiscard]] QCoro::Task<ClashProvider> _compileContent(ClashProvider provider, QByteArray content);

    // Raises once the container has gone: a run that resumes after it (a
    // file deleted on a worker as a test's container is dropped, or the
    // program's at exit) reads and stores nothing more.
    void ensureContainer() const;

    cells::ProviderContainer &_container;
    std::shared_ptr<bool> _gone = std::make_shared<bool>(false);

    friend struct ClashProvidersActionAccess;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ClashProvidersAction>> clashProvidersActionProvider;
