/*
 * Edits a working copy of one custom proxy, held in customProxyProvider of the form's scope, and
 * puts it into the stored list only on save. The option methods change the copy and return the
 * ShownOptions that go with it, which the caller passes to the next call. The core's failures end
 * differently: save turns them into an issue, checkDefinition into no verdict, shareLink into an
 * empty text, and decodeLink lets them through. A link is taken in two steps: decodeLink gives the
 * map, fillFromLink writes it to the copy.
 */
#include "app/actions/custom_proxy_form_action.h"

#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/proxy_field_schema.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/foundation/base/snowflake.h"
#include "app/foundation/text/common_print.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/editor_cells.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/state/custom_issues.h"
#include "app/providers/state/share_link_edit.h"
#include "app/providers/state/unlinked_fields.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"

#include <nlohmann/json.hpp>

const cells::Provider<std::shared_ptr<CustomProxyFormAction>> customProxyFormActionProvider{
    "customProxyFormActionProvider",
    [](cells::Ref &ref) { return std::make_shared<CustomProxyFormAction>(ref.container()); },
    cells::Lifetime::keepAlive};

// The action is put in the same scope as the proxy, so the cell it edits is this form's copy.
QList<cells::Override> customProxyFormScope(const CustomProxy &proxy)
{
    return {customProxyProvider.overrideWithValue(proxy), customProxyFormActionProvider.inScope()};
}

void CustomProxyFormAction::setStrings(const QString &key, const QStringList &values)
{
    // Stays null for an empty list, so no values are passed on as null and not as an empty array.
    Json value;
    if (!values.isEmpty()) {
        value = Json::array();
        for (const QString &text : values)
            value.push_back(text.toStdString());
    }
    _scope.notifier(customProxyProvider).update([&](const CustomProxy &proxy) { return CustomProxyExt::withValue(proxy, key, value); });
}

void CustomProxyFormAction::update(const QString &key, const Json &value)
{
    _scope.notifier(customProxyProvider).update([&](const CustomProxy &proxy) { return CustomProxyExt::withValue(proxy, key, value); });
}

void CustomProxyFormAction::updateField(ProxyField field, const Json &value)
{
    _scope.notifier(customProxyProvider).update([&](const CustomProxy &proxy) { return CustomProxyExt::withField(proxy, field, value); });
}

// The common end of selectType and updateOption: proxy and options come from one ShownProxy, so
// the copy and the rows the caller shows match.
ShownOptions CustomProxyFormAction::_apply(const ShownProxy &next)
{
    _scope.notifier(customProxyProvider).update([&](const CustomProxy &) { return next.proxy; });
    return next.options;
}

ShownOptions CustomProxyFormAction::selectType(const QString &type, const ShownOptions &options)
{
    const CustomProxy current = _scope.read(customProxyProvider);
    return _apply(syncShown(CustomProxyExt::withType(current, type), options));
}

ShownOptions CustomProxyFormAction::updateOption(ProxyField field, const Json &value, const ShownOptions &options)
{
    // The leading colons pick the free function; unqualified, the name would find this method
    // first.
    return _apply(::updateOption(_scope.read(customProxyProvider), field, value, options));
}

ShownOptions CustomProxyFormAction::addOption(ProxyField field, const ShownOptions &options)
{
    const CustomProxy current = _scope.read(customProxyProvider);
    Json value = current.valueOf(field);
    // A value the proxy already holds is kept; the default only fills a gap.
    if (!holdsValue(current, field))
        value = addedOptionDefault(current, field);
    ShownOptions next = options;
    next.shown.insert(field);
    // Without a default the new row has nothing to store, so it is marked untouched. A default of
    // false is a value, not null, and leaves the row unmarked.
    if (value.is_null())
        next.untouched.insert(field);
    return updateOption(field, value, next);
}

ShownOptions CustomProxyFormAction::removeOption(ProxyField field, const ShownOptions &options)
{
    ShownOptions next = options;
    // Taken out before the update, so updateOption no longer gets the field as a shown row when it
    // clears the value.
    next.shown.remove(field);
    return updateOption(field, nullptr, next);
}

void CustomProxyFormAction::recordShown(const ShownOptions &options)
{
    _scope.notifier(customProxyProvider).update(
        [&](const CustomProxy &proxy) { return withShown(proxy, options.shown, options.untouched); });
}

QCoro::Task<CustomProxySaveResult> CustomProxyFormAction::save(std::function<void(const QString &)> onCoreMessage)
{
    // Both cells are held while the save waits: an unwatched copy would
    // start again from the opening value, and a list read only through its
    // future would be rebuilt empty before the put, which then misses the
    // stored proxy (and with it the rename of the profiles' references).
    const auto ignore = [](const auto &) {};
    const cells::Subscription holdCopy = _scope.listen(customProxyProvider, ignore);
    const cells::Subscription holdList = _scope.listen(customProxiesProvider, ignore);
    // Each pass checks one reading of the copy, and runs again if the copy changed during the
    // waits.
    for (;;) {
        const CustomProxy proxy = _scope.read(customProxyProvider);
        const QList<CustomProxy> proxies = co_await _scope.future(customProxiesProvider);
        QSet<QString> groupNames;
        try {
            groupNames = co_await _scope.future(customGroupNamesProvider);
        } catch (...) {
            // Unknown group names check as none.
        }
        CustomIssues issues = customProxyIssues(proxy, groupNames, proxies);
        // The core is asked only once the local checks find nothing, so the issues are either
        // local ones or a single core rejection.
        if (issues.isEmpty()) {
            try {
                CoreController *const core = _scope.read(coreHandlerProvider);
                QList<JsonMap> definitions{proxy.definition};
                const QList<QString> answers = co_await core->validateProxies(std::move(definitions));
                if (!answers.isEmpty() && !answers.first().isEmpty())
                    issues.append(CoreRejectedIssue{.message = answers.first()});
            } catch (...) {
                // A call that throws stops the save just as a rejection does, with the error as
                // its message.
                issues.append(CoreRejectedIssue{.message = compactError(std::current_exception())});
            }
        }
        // The verdict belongs to the older reading. If the name went from a to b during the waits,
        // the result for a is discarded and b is checked.
        if (!(_scope.read(customProxyProvider) == proxy))
            continue;
        if (issues.isEmpty()) {
            CustomProxy stored = proxy;
            // An id of -1 marks a proxy not stored yet; one that has an id keeps it, so the put
            // can find its stored entry.
            if (stored.id == -1)
                stored.id = Snowflake::buildId();
            _scope.notifier(customProxiesProvider).put(stored);
            // The copy takes the new id too; otherwise a second save from the same form would
            // build another id and store a second proxy.
            _scope.notifier(customProxyProvider).update([&](const CustomProxy &) { return stored; });
            co_return CustomProxySaveResult{.stored = true};
        }
        // Local issues reach the caller through the result alone; the callback is for the core's
        // message and may be empty.
        if (issues.size() == 1 && issues.first().is<CoreRejectedIssue>() && onCoreMessage)
            onCoreMessage(issues.first().as<CoreRejectedIssue>()->message);
        co_return CustomProxySaveResult{.issues = issues};
    }
}

QCoro::Task<std::optional<QString>> CustomProxyFormAction::checkDefinition()
{
    // Everything is taken before the wait: the form may close meanwhile.
    QList<JsonMap> definitions{_scope.read(customProxyProvider).definition};
    try {
        CoreController *const core = _scope.read(coreHandlerProvider);
        if (!core)
            co_return std::nullopt;
        const QList<QString> answers = co_await core->validateProxies(std::move(definitions));
        if (!answers.isEmpty() && !answers.first().isEmpty())
            co_return answers.first();
    } catch (...) {
        // A check that fails gives no verdict; the save checks again.
    }
    // No value covers an accepted definition, a core that is not there and a failed call alike, so
    // callers must not read it as approval.
    co_return std::nullopt;
}

QCoro::Task<QString> CustomProxyFormAction::shareLink()
{
    QList<JsonMap> definitions{_scope.read(customProxyProvider).definition};
    try {
        CoreController *const core = _scope.read(coreHandlerProvider);
        const QList<QString> links = co_await core->encodeShareLinks(std::move(definitions));
        // One definition must give one link; another count yields the empty text, as a failure
        // does.
        co_return links.size() == 1 ? links.first() : QString();
    } catch (...) {
        co_return QString();
    }
}

QCoro::Task<JsonMap> CustomProxyFormAction::decodeLink(QString text, QString currentLink)
{
    // The order matters: the first answer belongs to the entered text, the second to the current
    // link.
    QList<QString> links{text};
    if (!currentLink.isEmpty())
        links.append(currentLink);
    CoreController *const core = _scope.read(coreHandlerProvider);
    const QList<QList<JsonMap>> answer = co_await core->decodeShareLinks(std::move(links));
    const QList<JsonMap> first = answer.isEmpty() ? QList<JsonMap>() : answer.first();
    if (first.isEmpty())
        throw MessageException(lookupMessage(QStringLiteral("shareLinksInvalid")));
    // The form holds one proxy, so a text that decodes to several is refused, not cut to its
    // first.
    if (first.size() > 1)
        throw MessageException(lookupMessage(QStringLiteral("singleShareLinkOnly")));
    // Stays unset without a current link, or when that link does not give exactly one map; neither
    // is an error.
    std::optional<JsonMap> old;
    if (answer.size() > 1 && answer.at(1).size() == 1)
        old = answer.at(1).first();
    // The copy is read after the wait, so edits made while the core decoded are taken into
    // account.
    co_return withUnlinkedFields(first.first(), old, _scope.read(customProxyProvider).definition);
}

ShownOptions CustomProxyFormAction::fillFromLink(const JsonMap &map, const ShownOptions &shownBefore)
{
    const CustomProxy edited = _scope.read(customProxyProvider);
    const auto name = map.json().find("name");
    // A missing, non-text or empty name counts as none. The tests must keep this order: the end
    // iterator cannot be dereferenced, and get would throw on a value that is not text.
    const bool unnamed = name == map.json().end() || !name->is_string() || name->get<std::string>().empty();
    JsonMap definition;
    // A link without a name keeps the one the copy has.
    if (unnamed && !edited.name().isEmpty()) {
        Json named = map.json();
        named["name"] = edited.name().toStdString();
        definition = JsonMap(std::move(named));
    } else {
        QList<CustomProxy> others;
        for (const CustomProxy &proxy : _scope.read(customProxiesProvider).valueOr({})) {
            // The edited proxy is left out, so its own stored entry does not count against the
            // link's name.
            if (proxy.id != edited.id)
                others.append(proxy);
        }
        const QSet<QString> groupNames = _scope.read(customGroupNamesProvider).valueOr({});
        const QList<CustomProxy> imported = importedCustomProxies({map}, others, groupNames);
        definition = imported.isEmpty() ? map : imported.first().definition;
    }
    // Starting from the edited proxy keeps its id, so a later save replaces the same entry.
    CustomProxy next = edited;
    next.definition = definition;
    OrderedSet<ProxyField> emptyRows;
    for (ProxyField field : shownBefore.shown) {
        // Rows open without a value are carried over as shown and untouched. If A and B were shown
        // and only A held a value, just B is carried over.
        if (!holdsValue(edited, field))
            emptyRows.insert(field);
    }
    const CustomProxy stored = withShown(next, emptyRows, emptyRows);
    _scope.notifier(customProxyProvider).update([&](const CustomProxy &) { return stored; });
    // Worked out from the proxy as written, so the caller must replace its old options with these.
    return initialShown(stored);
}
