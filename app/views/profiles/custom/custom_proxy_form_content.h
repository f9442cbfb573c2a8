#pragma once

// What the custom proxy form shows, read from its working copy: the option
// rows it keeps open, the issues of the banner and the rows of each section.
// Everything here only reads; the form's writes are CustomProxyFormAction's.

#include "app/enum/proxy_field.h"
#include "app/foundation/records/collections.h"
#include "app/models/clash_config/custom_issue.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/providers/state/custom_proxy_shown.h"

#include "platform/cells/provider.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The field's value as the form shows it ("" for none).
[[nodiscard]] QString fieldText(const CustomProxy &proxy, ProxyField field);

// The form's own state that decides what it shows.
struct CustomProxyFormState
{
    bool isNew = false;
    bool saveAttempted = false;
    std::optional<QString> coreMessage;
    ShownOptions options;
    QSet<QString> revealedSecrets;
    int formGeneration = 0;
};

// The issues the banner shows: the name's and the core's. A new proxy hides
// the empty name and the core's verdict until a save was refused.
[[nodiscard]] CustomIssues visibleProxyIssues(const CustomProxy &proxy, const QSet<QString> &groupNames,
                                              const QList<CustomProxy> &proxies, const CustomProxyFormState &state);

enum class ProxyRowKind { text, secret, toggle, picker, list };

struct ProxyFormRow
{
    // The key path joined by "." (a top-level key for the form's own rows).
    QString key;
    // Text rows are renewed when this changes: the key, "-" and the form's
    // generation.
    QString widgetKey;
    ProxyRowKind kind = ProxyRowKind::text;
    std::optional<ProxyField> field;
    QString label;
    // The text of a text or secret row, the shown value of a picker or list
    // row.
    QString value;
    QString hint;
    int maxLength = 512;
    bool digitsOnly = false;
    bool policyName = false;
    bool masked = false;
    bool on = false;
    bool invalid = false;
    // An option row, with its remove button.
    bool removable = false;
    friend bool operator==(const ProxyFormRow &, const ProxyFormRow &) = default;
};

enum class ProxyFormSectionId { basicInfo, network, authentication, options };

struct ProxyFormSection
{
    ProxyFormSectionId id = ProxyFormSectionId::basicInfo;
    QString title;
    QList<ProxyFormRow> rows;
    friend bool operator==(const ProxyFormSection &, const ProxyFormSection &) = default;
};

struct AddSettingSection
{
    OptionSection section = OptionSection::other;
    QString title;
    QList<ProxyField> fields;
    friend bool operator==(const AddSettingSection &, const AddSettingSection &) = default;
};

struct EditCustomProxyContent
{
    QString title;
    CustomIssues issues;
    QList<ProxyFormSection> sections;
    // The options not shown, grouped for the "Add setting" sheet; none when
    // every option is shown.
    QList<AddSettingSection> hidden;
    bool deletable = false;
    friend bool operator==(const EditCustomProxyContent &, const EditCustomProxyContent &) = default;
};

// The hint of a key: "Required" when the type needs it, else none.
[[nodiscard]] std::optional<QString> requiredHint(const CustomProxy &proxy, const QString &key);
[[nodiscard]] QList<AddSettingSection> addSettingSections(const QList<ProxyField> &hidden);
// The form's content for the proxy, its issues and the form's state.
[[nodiscard]] EditCustomProxyContent customProxyFormContent(const CustomProxy &proxy, const CustomIssues &issues,
                                                            const CustomProxyFormState &state);
// What the form reads: the sheet's working copy, the group names (none
// while loading) and the stored list (empty while loading).
struct CustomProxyFormSource
{
    CustomProxy proxy;
    QSet<QString> groupNames;
    QList<CustomProxy> proxies;
    friend bool operator==(const CustomProxyFormSource &, const CustomProxyFormSource &) = default;
};

[[nodiscard]] CustomProxyFormSource customProxyFormSource(cells::Ref &ref);
[[nodiscard]] EditCustomProxyContent customProxyFormContent(const CustomProxyFormSource &source,
                                                            const CustomProxyFormState &state);
// The adapter: reads the sheet's working copy, the group names and the list.
[[nodiscard]] EditCustomProxyContent editCustomProxyContent(cells::Ref &ref, const CustomProxyFormState &state);

// The pickers' marks, following the working copy: its type, and the value
// of a choice field as text (none when it has none).
[[nodiscard]] QString editedProxyType(cells::Ref &ref);
[[nodiscard]] std::optional<QString> editedChoice(cells::Ref &ref, ProxyField field);
// The values a choice field of the working copy allows.
[[nodiscard]] QList<QString> editedChoices(cells::Ref &ref, ProxyField field);
