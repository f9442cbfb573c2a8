#pragma once

// The one writer of the custom proxy under edit in a form sheet: every
// control and sub-page of the proxy form changes the sheet's working copy
// (`customProxyProvider` of the sheet's scope) through it. Nothing is
// stored before the form's save.
//
// The sheet's opener scopes it with the working copy:
//
//   co_await showNestedFormSheet<CustomProxy>(page, valueOf, builder, customProxyFormScope(proxy));
//   …
//   action(customProxyFormActionProvider)->setStrings(u"peers"_s, values);

#include "app/enum/proxy_field.h"
#include "app/foundation/records/json.h"
#include "app/providers/state/custom_proxy_shown.h"

#include "app/models/clash_config/custom_issue.h"

#include "platform/cells/provider.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct CustomProxy;

// What a save came to: stored, or refused with the issues to show.
struct CustomProxySaveResult
{
    bool stored = false;
    CustomIssues issues;
};

class CustomProxyFormAction
{
public:
    explicit CustomProxyFormAction(cells::ProviderContainer &scope)
        : _scope(scope)
    {
    }
    virtual ~CustomProxyFormAction() = default;
    CustomProxyFormAction(const CustomProxyFormAction &) = delete;
    CustomProxyFormAction &operator=(const CustomProxyFormAction &) = delete;

    // The texts under a top-level key of the definition; an empty list
    // removes the key.
    virtual void setStrings(const QString &key, const QStringList &values);

    // A top-level key set; null, "" or an empty map removes it, false is
    // kept. The copy changes only when the result differs.
    virtual void update(const QString &key, const Json &value);
    // The field set at its key path, the same way.
    virtual void updateField(ProxyField field, const Json &value);

    // The edits below change which option rows are shown: each takes the
    // form's rows and answers the rows after the edit.
    // The proxy turned into `type`: values the type does not take dropped,
    // its defaults added.
    [[nodiscard]] virtual ShownOptions selectType(const QString &type, const ShownOptions &options);
    // An option set; the options it newly offers appear as empty rows.
    [[nodiscard]] virtual ShownOptions updateOption(ProxyField field, const Json &value, const ShownOptions &options);
    // An option row added with its current value, else its default.
    [[nodiscard]] virtual ShownOptions addOption(ProxyField field, const ShownOptions &options);
    // An option row removed and its value cleared.
    [[nodiscard]] virtual ShownOptions removeOption(ProxyField field, const ShownOptions &options);
    // The empty rows recorded in the copy, so that they open again.
    virtual void recordShown(const ShownOptions &options);

    // The working copy as one share link; "" when the core cannot write it.
    [[nodiscard]] virtual QCoro::Task<QString> shareLink();
    // The one proxy the text's link stands for, merged with the values the
    // current link does not carry when both are of one type. Raises a
    // MessageException when the text holds no proxy or more than one.
    [[nodiscard]] virtual QCoro::Task<JsonMap> decodeLink(QString text, QString currentLink);
    // The working copy replaced by a decoded link: it keeps its name when
    // the link has none, else the link's name made free; option rows left
    // empty before the fill stay recorded. Answers the new rows.
    [[nodiscard]] virtual ShownOptions fillFromLink(const JsonMap &map, const ShownOptions &shownBefore);

    // The core's verdict on the working copy's definition: its rejection
    // text, or none when it takes it or cannot be asked.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> checkDefinition();

    // Stores the working copy when its name is sound and the core takes the
    // definition (a name problem skips the core); a new proxy gets its id
    // here, a rename is carried into the custom profiles that use it. An
    // edit made while the checks ran is checked and stored instead. When
    // the core's rejection is the only issue, `onCoreMessage` gets its text.
    [[nodiscard]] virtual QCoro::Task<CustomProxySaveResult> save(std::function<void(const QString &)> onCoreMessage);

private:
    // The copy becomes the edited proxy; answers its rows.
    ShownOptions _apply(const ShownProxy &next);

    cells::ProviderContainer &_scope;
};

// Lives in the form sheet's scope (see customProxyFormScope).
extern const cells::Provider<std::shared_ptr<CustomProxyFormAction>> customProxyFormActionProvider;

// The overrides of a proxy form sheet: the working copy starting at
// `proxy`, and its writer in the same scope.
[[nodiscard]] QList<cells::Override> customProxyFormScope(const CustomProxy &proxy);
