#pragma once

// The one writer of the proxy group under edit in its form sheet: every
// control of the group form changes the sheet's working copy
// (`proxyGroupProvider` of the sheet's scope) through `update`, and only the
// save and the delete reach the profile's stored groups.
//
// The sheet's opener scopes it with the working copy and the profile id:
//
//   co_await showNestedFormSheet<ProxyGroup>(page, valueOf, builder, proxyGroupFormScope(group, profileId), profileId);
//   …
//   action(proxyGroupFormActionProvider)->update([](const ProxyGroup &g) { return withType(g, type); });

#include "app/models/clash_config/custom_issue.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/actions/scoped_record_update.h"

#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What a save came to: stored, or refused with the problems to show (none
// when there was nothing to save against: the profile's data not loaded, or
// the form gone).
struct ProxyGroupSaveResult
{
    bool stored = false;
    CustomIssues refusal;
    friend bool operator==(const ProxyGroupSaveResult &, const ProxyGroupSaveResult &) = default;
};

// `filter` and `exclude-filter` of the group, an unset one as "".
[[nodiscard]] QStringList proxyGroupFilters(const ProxyGroup &group);
// An invalid-filter issue for each non-empty error, labelled by the label
// of its place.
[[nodiscard]] CustomIssues proxyGroupFilterIssues(const QStringList &labels, const QStringList &errors);
// The issues that keep a group from being saved: loops, a bad empty
// fallback, no proxy source, a name problem and an invalid filter.
[[nodiscard]] bool blocksProxyGroupSave(const CustomIssue &issue);

class ProxyGroupFormAction
{
public:
    ProxyGroupFormAction(cells::ProviderContainer &scope, qint64 profileId)
        : _scope(scope)
        , _profileId(profileId)
    {
    }
    virtual ~ProxyGroupFormAction() = default;
    ProxyGroupFormAction(const ProxyGroupFormAction &) = delete;
    ProxyGroupFormAction &operator=(const ProxyGroupFormAction &) = delete;

    [[nodiscard]] qint64 profileId() const { return _profileId; }
    // The working copy now (the form's starting state).
    [[nodiscard]] ProxyGroup edited() const;

    // The working copy becomes `change(copy)` (nothing happens when equal).
    virtual void update(const RecordChange<ProxyGroup> &change);
    // The same, as a method to hand to the members list and its picker.
    [[nodiscard]] RecordUpdate<ProxyGroup> updateMethod();

    // The core's verdict on the two filters (see checkFilters).
    [[nodiscard]] virtual QCoro::Task<std::optional<QStringList>> checkFilters(QStringList filters);

    // Stores the working copy unless a problem blocks it: the blocking
    // issues, then the core's check of the filters. An edit made while the
    // check ran starts the save over with the edited group. A new group gets
    // its id here; the store refuses a name another group took meanwhile.
    // Once stored, the working copy is the stored group.
    [[nodiscard]] virtual QCoro::Task<ProxyGroupSaveResult> save();

    // The working copy read anew and replaced by the group the YAML text
    // describes (read leniently). Raises YamlException or FormatException
    // for a text that is no mapping with a name and a type; then nothing
    // changes. Gives the new copy.
    virtual ProxyGroup applyQuickEdit(const QString &text);

    // Deletes the group from the profile's stored groups.
    virtual void deleteGroup();

    // Set when the sheet's scope ends: a save still running then stores
    // nothing.
    void dispose() { _disposed = true; }

private:
    [[nodiscard]] ProxyGroup current() const;

    cells::ProviderContainer &_scope;
    qint64 _profileId;
    bool _disposed = false;
};

// Lives in the form sheet's scope (see proxyGroupFormScope).
extern const cells::Provider<std::shared_ptr<ProxyGroupFormAction>> proxyGroupFormActionProvider;

// The overrides of a group form sheet: the working copy starting at
// `group`, and its writer for the profile in the same scope.
[[nodiscard]] QList<cells::Override> proxyGroupFormScope(const ProxyGroup &group, qint64 profileId);
