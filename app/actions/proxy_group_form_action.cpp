/*
 * Edits one proxy group as a working copy held in the form sheet's scope and carries it into the
 * profile's stored groups on request. Edits from the controls and the quick editor replace only
 * that copy. A save takes a snapshot of it, gathers the blocking issues, and compares the snapshot
 * with the copy again after each wait before writing. The end of the scope sets a flag that the
 * save also tests after each wait, so it must be disposed through proxyGroupFormScope.
 */
#include "app/actions/proxy_group_form_action.h"

#include "app/editor_schema/relaxed_yaml.h"
#include "app/foundation/base/snowflake.h"
#include "app/foundation/text/message_lookup.h"
#include "app/actions/filter_check.h"
#include "app/providers/editor_cells.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/state/custom_issues.h"
#include "app/providers/state/custom_profile_data_cells.h"

#include <algorithm>

// A placeholder build: the action needs a profile id, which only proxyGroupFormScope supplies
// through its override.
const cells::Provider<std::shared_ptr<ProxyGroupFormAction>> proxyGroupFormActionProvider{
    "proxyGroupFormActionProvider",
    [](cells::Ref &ref) -> std::shared_ptr<ProxyGroupFormAction> { cells::mustBeOverridden(ref); },
    cells::Lifetime::keepAlive};

QList<cells::Override> proxyGroupFormScope(const ProxyGroup &group, qint64 profileId)
{
    return {proxyGroupProvider.overrideWithValue(group),
            proxyGroupFormActionProvider.overrideWith([profileId](cells::Ref &ref) {
                auto made = std::make_shared<ProxyGroupFormAction>(ref.container(), profileId);
                const std::weak_ptr<ProxyGroupFormAction> weak = made;
                // The callback holds the action weakly, so waiting for the disposal does not by
                // itself keep the action alive.
                ref.onDispose([weak] {
                    if (const auto alive = weak.lock())
                        alive->dispose();
                });
                return made;
            })};
}

QStringList proxyGroupFilters(const ProxyGroup &group)
{
    // The order matters: save passes its labels as filter, then excludeFilter, and errors are
    // matched to them by position.
    return {group.filter.value_or(QString()), group.excludeFilter.value_or(QString())};
}

CustomIssues proxyGroupFilterIssues(const QStringList &labels, const QStringList &errors)
{
    CustomIssues out;
    // Stops at the shorter list. With errors {"", "bad"} and two labels, the only issue carries
    // the second label and the message "bad".
    for (qsizetype i = 0; i < std::min(errors.size(), labels.size()); ++i) {
        if (!errors.at(i).isEmpty())
            out.append(InvalidFilterIssue{.name = labels.at(i), .message = errors.at(i)});
    }
    return out;
}

bool blocksProxyGroupSave(const CustomIssue &issue)
{
    return issue.is<DialerLoopIssue>() || issue.is<InvalidEmptyFallbackIssue>() || issue.is<GroupLoopIssue>() ||
           issue.is<NoProxySourceIssue>() || issue.is<DuplicateNameIssue>() || issue.is<ReservedNameIssue>() ||
           issue.is<EmptyNameIssue>() || issue.is<InvalidFilterIssue>();
}

ProxyGroup ProxyGroupFormAction::current() const
{
    return _scope.read(proxyGroupProvider);
}

ProxyGroup ProxyGroupFormAction::edited() const
{
    return current();
}

void ProxyGroupFormAction::update(const RecordChange<ProxyGroup> &change)
{
    _scope.notifier(proxyGroupProvider).update([&change](const ProxyGroup &group) { return change(group); });
}

RecordUpdate<ProxyGroup> ProxyGroupFormAction::updateMethod()
{
    // The returned function captures this, so it must not be called after the action is gone.
    return [this](const RecordChange<ProxyGroup> &change) { update(change); };
}

QCoro::Task<std::optional<QStringList>> ProxyGroupFormAction::checkFilters(QStringList filters)
{
    return ::checkFilters(_scope, std::move(filters));
}

QCoro::Task<ProxyGroupSaveResult> ProxyGroupFormAction::save()
{
    // Each pass works on a fresh snapshot; an edit made during a wait discards the pass and its
    // collected problems.
    for (;;) {
        if (_disposed)
            co_return ProxyGroupSaveResult{};
        const ProxyGroup group = current();
        const std::optional<CustomProfileData> data = _scope.read(customProfileDataProvider(_profileId));
        if (!data)
            co_return ProxyGroupSaveResult{};
        CustomIssues problems;
        for (const CustomIssue &issue : proxyGroupIssues(group, *data)) {
            if (blocksProxyGroupSave(issue))
                problems.append(issue);
        }
        // Asked even when problems is already filled, so one refusal can show the structural
        // issues and the filter errors together. An answer of nullopt adds no issue.
        const std::optional<QStringList> errors = co_await checkFilters(proxyGroupFilters(group));
        if (_disposed)
            co_return ProxyGroupSaveResult{};
        // Checked in its final form: an edit made meanwhile starts over.
        if (!(current() == group))
            continue;
        if (errors)
            problems += proxyGroupFilterIssues({lookupMessage(QStringLiteral("filter")),
                                                lookupMessage(QStringLiteral("excludeFilter"))},
                                               *errors);
        if (!problems.isEmpty())
            co_return ProxyGroupSaveResult{.stored = false, .refusal = problems};

        ProxyGroup stored = group;
        // An id of -1 marks a group not stored yet. Only the local copy gets the new id here; the
        // working copy keeps -1 until the put has succeeded, so a refused save leaves it a new
        // group.
        if (stored.id == -1)
            stored.id = Snowflake::buildId();
        (void)co_await _scope.future(proxyGroupsProvider(_profileId));
        // Waiting for the group list gave the sheet another chance to close or change, so both
        // tests are repeated right before the write.
        if (_disposed)
            co_return ProxyGroupSaveResult{};
        if (!(current() == group))
            continue;
        if (!_scope.notifier(proxyGroupsProvider(_profileId)).put(stored))
            co_return ProxyGroupSaveResult{.stored = false, .refusal = {DuplicateNameIssue{.name = stored.name}}};
        // Reads the group back by id, so the working copy takes the form the list holds; if the id
        // is not found, the copy handed to put is used.
        for (const ProxyGroup &held : _scope.read(proxyGroupsProvider(_profileId)).valueOr({})) {
            if (held.id == stored.id)
                stored = held;
        }
        _scope.notifier(proxyGroupProvider).update([&stored](const ProxyGroup &) { return stored; });
        co_return ProxyGroupSaveResult{.stored = true, .refusal = {}};
    }
}

ProxyGroup ProxyGroupFormAction::applyQuickEdit(const QString &text)
{
    const ProxyGroup copy = current();
    // Parsing comes before the update, so a text that raises leaves the working copy untouched.
    const ProxyGroup next = readRelaxed<ProxyGroup>(
        text, EditorSchema::proxyGroup,
        std::function<ProxyGroup(const QString &)>([&copy](const QString &yaml) { return copy.withDefinitionYaml(yaml); }));
    _scope.notifier(proxyGroupProvider).update([&next](const ProxyGroup &) { return next; });
    return next;
}

void ProxyGroupFormAction::deleteGroup()
{
    const qint64 id = current().id;
    // A group never saved has no stored entry to delete.
    if (id == -1)
        return;
    _scope.notifier(proxyGroupsProvider(_profileId)).delAll({id});
}
