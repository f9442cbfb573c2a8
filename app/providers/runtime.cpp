/*
 * Holds short-lived state of the running app: traffic samples, a counter, the core's providers,
 * measured delays, and flags for work in progress. Methods copy the current value, change the copy
 * and publish it with `setValue`, and several skip publishing when nothing changed. The progress
 * flags pair a start with a stop: the loading flag may hold a stop back until its minimum time has
 * passed, and the updating keys count overlapping starts by token.
 */
#include "app/providers/runtime.h"

#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/providers/app_state_cells.h"

#include <QObject>

void Traffics::clear()
{
    // The new list is empty but keeps the old capacity.
    setValue(FixedList<Traffic>(value().maxLength()));
}

qint64 SortNum::add()
{
    const qint64 before = value();
    setValue(before + 1);
    // Returns the number before the step: at 4 the state becomes 5 and the caller gets 4.
    return before;
}

QCoro::Task<> Providers::syncProviders()
{
    CoreController *core = ref().read(coreHandlerProvider);
    // The cell is kept alive for the run, but the object must outlast the wait.
    const auto self = retain();
    QList<ExternalProvider> providers = co_await core->getExternalProviders();
    // Retaining keeps the object but not the cell's mounted state, so an answer arriving after
    // disposal is dropped.
    if (mounted())
        setValue(std::move(providers));
}

// Replaces the first provider of the same name in its place; one whose name is not in the list is
// ignored, not added.
void Providers::setProvider(const std::optional<ExternalProvider> &provider)
{
    if (!provider)
        return;
    QList<ExternalProvider> providers = value();
    for (qsizetype i = 0; i < providers.size(); ++i) {
        if (providers.at(i).name == provider->name) {
            providers[i] = *provider;
            setValue(std::move(providers));
            return;
        }
    }
}

void DelayDataSource::setDelays(const QList<Delay> &delays)
{
    using Delays = OrderedMap<QString, std::optional<qint64>>;
    DelayMap next = value();
    // The inner maps this batch changes, each taken out of the state once,
    // so that a burst for one URL copies its map once, not once per result.
    QHash<QString, Delays> changed;
    QList<QString> changedUrls;
    for (const Delay &delay : delays) {
        auto it = changed.find(delay.url);
        // The batch's own copy is consulted first, so a later result for the same name is compared
        // with the earlier one. With 50 held, a batch of 80 then 50 ends at 50.
        const Delays *held = it != changed.end() ? &it.value() : next.find(delay.url);
        // A missing name and a stored null both read as null here, so a null delay for an unknown
        // name adds no entry.
        const std::optional<qint64> current = held ? held->value(delay.name) : std::nullopt;
        if (current == delay.value)
            continue;
        if (it == changed.end()) {
            it = changed.insert(delay.url, held ? *held : Delays());
            changedUrls.append(delay.url);
        }
        it.value().insert(delay.name, delay.value);
    }
    if (changedUrls.isEmpty())
        return;
    // Goes by the list because the hash has no stable order; URLs new to the map are inserted in
    // the order they first changed.
    for (const QString &url : changedUrls)
        next.insert(url, changed.take(url));
    setValue(std::move(next));
}

// False means a test of the group is already marked as running, and the state is left alone.
bool DelayTestingGroups::start(const QString &group)
{
    QSet<QString> groups = value();
    if (groups.contains(group))
        return false;
    groups.insert(group);
    setValue(std::move(groups));
    return true;
}

void DelayTestingGroups::stop(const QString &group)
{
    QSet<QString> groups = value();
    if (groups.remove(group))
        setValue(std::move(groups));
}

Loading::Loading(LoadingTag)
{
}

Loading::~Loading() = default;

bool Loading::build(cells::Ref &ref)
{
    ref.onDispose([this] { _pendingStop.reset(); });
    return false;
}

void Loading::start()
{
    // Cancels a delayed stop left from the previous run, which would otherwise end this one early.
    _pendingStop.reset();
    _startedAt = ref().clock().now();
    setValue(true);
}

void Loading::stop()
{
    if (!_startedAt) {
        setValue(false);
        return;
    }
    cells::Clock &clock = ref().clock();
    const auto elapsed = clock.now() - *_startedAt;
    if (elapsed >= minimumShown) {
        setValue(false);
        return;
    }
    _pendingStop = std::make_unique<QObject>();
    // Waits only for the rest of the minimum: if that were 500 ms and 200 had passed, the flag
    // would drop after 300. The captured start time ties the callback to its own run.
    clock.singleShot(minimumShown - elapsed, _pendingStop.get(), [this, startedAt = *_startedAt] {
        if (_startedAt == startedAt)
            setValue(false);
    });
}

QSet<QString> UpdatingKeys::build(cells::Ref &ref)
{
    // The token counter is not reset along with the maps, so a token from before a rebuild cannot
    // match a later start.
    _tokens.clear();
    _scopes.clear();
    ref.listen(coreStatusProvider, [this](CoreStatus status) {
        if (status == CoreStatus::connected)
            return;
        // Keys are collected first because `discard` removes from `_scopes`, which must not change
        // during the iteration.
        QList<QString> coreKeys;
        for (auto it = _scopes.cbegin(); it != _scopes.cend(); ++it) {
            if (it.value() == UpdatingScope::core)
                coreKeys.append(it.key());
        }
        discard(coreKeys);
    });
    return {};
}

qint64 UpdatingKeys::start(const QString &key, UpdatingScope scope)
{
    const qint64 token = ++_lastToken;
    _tokens[key].insert(token);
    // When starts of one key overlap, the latest scope applies to all of them.
    _scopes.insert(key, scope);
    const QSet<QString> keys = value();
    if (!keys.contains(key)) {
        QSet<QString> next = keys;
        next.insert(key);
        setValue(std::move(next));
    }
    return token;
}

void UpdatingKeys::stop(const QString &key, qint64 token)
{
    const auto it = _tokens.find(key);
    if (it == _tokens.end())
        return;
    // The key goes only with its last token: after starts 1 and 2, stopping 1 keeps it and
    // stopping 2 discards it. A token already discarded matches nothing, so a late stop cannot end
    // a newer start.
    it.value().remove(token);
    if (it.value().isEmpty())
        discard({key});
}

void UpdatingKeys::stopKeys(const QList<QString> &keys)
{
    discard(keys);
}

std::optional<UpdatingScope> UpdatingKeys::scopeOf(const QString &key) const
{
    const auto it = _scopes.constFind(key);
    return it == _scopes.cend() ? std::nullopt : std::optional(it.value());
}

void UpdatingKeys::discard(const QList<QString> &keys)
{
    if (keys.isEmpty())
        return;
    for (const QString &key : keys) {
        _tokens.remove(key);
        _scopes.remove(key);
    }
    const QSet<QString> current = value();
    QSet<QString> next = current;
    for (const QString &key : keys)
        next.remove(key);
    // Keys are only ever removed from the copy, so equal sizes mean equal sets and nothing needs
    // publishing.
    if (next.size() != current.size())
        setValue(std::move(next));
}
