#pragma once

// Filling a custom profile from a Clash configuration file: the proxy and
// rule providers to create (or reuse, when the application already has the
// same source), the custom proxies to add (reusing stored ones that are the
// same proxy), the dialer links, the profile's groups and rules with every
// name in its final form, and the DNS, NTP, sniffer and TUN overrides with
// the per-provider options.
//
// `readCustomProfileImport` is pure: it reads only its argument and stores
// nothing, so it runs on a worker and a failure leaves the profile as it was.
// Names are compared exactly.

#include "app/enum/enum_support.h"
#include "app/models/clash_config/profile_overrides.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/rule.h"
#include "app/foundation/records/json_map.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <stdexcept>

// Where a provider's content comes from.
struct CustomImportSource : Record<CustomImportSource>
{
    QString ageSecretKey;
    QString url;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&CustomImportSource::ageSecretKey, "ageSecretKey").hidden(),
            field(&CustomImportSource::url, "url"),
        };
    }
    static constexpr std::string_view typeName = "CustomImportSource";
};
REC_EXTERN(CustomImportSource);

// What the application already holds.
struct CustomImportApp : Record<CustomImportApp>
{
    // The group names of every profile but the one being filled.
    OrderedSet<QString> groupNames;
    // Every profile's stored and shown label.
    OrderedSet<QString> profileLabels;
    // The source of each URL profile to its label.
    OrderedMap<CustomImportSource, QString> profileSources;
    // The definitions of all custom proxies.
    QList<JsonMap> proxies;
    OrderedSet<QString> ruleProviderLabels;
    // The URL of each rule provider that has one (no secret) to its label.
    OrderedMap<CustomImportSource, QString> ruleProviderSources;

    static auto fields()
    {
        using namespace rec;
        using A = CustomImportApp;
        return rec::FieldList{
            field(&A::groupNames, "groupNames"),
            field(&A::profileLabels, "profileLabels"),
            field(&A::profileSources, "profileSources"),
            field(&A::proxies, "proxies"),
            field(&A::ruleProviderLabels, "ruleProviderLabels"),
            field(&A::ruleProviderSources, "ruleProviderSources"),
        };
    }
    static constexpr std::string_view typeName = "CustomImportApp";
};
REC_EXTERN(CustomImportApp);

struct CustomImportArgs : Record<CustomImportArgs>
{
    CustomImportApp app;
    QByteArray bytes;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&CustomImportArgs::app, "app"),
            field(&CustomImportArgs::bytes, "bytes"),
        };
    }
    static constexpr std::string_view typeName = "CustomImportArgs";
};
REC_EXTERN(CustomImportArgs);

// A provider to create: a profile for a proxy provider, a rule-provider
// resource for a rule provider.
struct CustomImportProvider : Record<CustomImportProvider>
{
    QString ageSecretKey;
    // The YAML of an inline provider's items; empty otherwise.
    QString content;
    // Unique among the labels of its kind.
    QString label;
    // Empty for a provider without a URL.
    QString url;

    static auto fields()
    {
        using namespace rec;
        using P = CustomImportProvider;
        return rec::FieldList{
            field(&P::ageSecretKey, "ageSecretKey").hidden(),
            field(&P::content, "content"),
            field(&P::label, "label"),
            field(&P::url, "url"),
        };
    }
    static constexpr std::string_view typeName = "CustomImportProvider";
};
REC_EXTERN(CustomImportProvider);

struct CustomProfileImport : Record<CustomProfileImport>
{
    QList<CustomImportProvider> proxyProviders;
    QList<CustomImportProvider> ruleProviders;
    // New custom proxies, each with its final "name" and no "dialer-proxy".
    QList<JsonMap> proxies;
    // Final custom-proxy name to the final name of its dialer.
    OrderedMap<QString, QString> dialers;
    // One per group of the file, in file order, id 0.
    QList<ProxyGroup> groups;
    // One per rule of the file, in file order, id 0.
    QList<Rule> rules;
    ProfileOverrides overrides;

    static auto fields()
    {
        using namespace rec;
        using I = CustomProfileImport;
        return rec::FieldList{
            field(&I::proxyProviders, "proxyProviders"),
            field(&I::ruleProviders, "ruleProviders"),
            field(&I::proxies, "proxies"),
            field(&I::dialers, "dialers"),
            field(&I::groups, "groups"),
            field(&I::rules, "rules"),
            field(&I::overrides, "overrides"),
        };
    }
    static constexpr std::string_view typeName = "CustomProfileImport";
};
REC_EXTERN(CustomProfileImport);

enum class CustomImportIssue {
    // The file is not a configuration.
    unreadable,
    // A rule's type is none of the rule types.
    ruleType,
    // A section, group or provider fails to read.
    entry,
    // A rule whose line, as the profile writes it for the core, would read
    // as another rule: "AND,,<" would be written "AND,<".
    ruleText,
};

constexpr auto enumTable(CustomImportIssue)
{
    return EnumTable<CustomImportIssue, 4>{"CustomImportIssue",
                                           {{{CustomImportIssue::unreadable, "unreadable"},
                                             {CustomImportIssue::ruleType, "ruleType"},
                                             {CustomImportIssue::entry, "entry"},
                                             {CustomImportIssue::ruleText, "ruleText"}}}};
}

class CustomImportException : public std::runtime_error
{
public:
    CustomImportException(CustomImportIssue issue, QString key, QString detail);

    [[nodiscard]] CustomImportIssue issue() const { return _issue; }
    // The rule text, section, group or provider name; empty for `unreadable`.
    [[nodiscard]] const QString &key() const { return _key; }
    // The reader's error text; empty for `unreadable`, `ruleType` and
    // `ruleText`.
    [[nodiscard]] const QString &detail() const { return _detail; }
    // "CustomImportException(issue, key, detail)".
    [[nodiscard]] QString toString() const;

private:
    CustomImportIssue _issue;
    QString _key;
    QString _detail;
};

// Files above this size are refused as unreadable before any parse.
inline constexpr qsizetype customImportMaxBytes = 32 * 1024 * 1024;

// Raises `CustomImportException`.
[[nodiscard]] CustomProfileImport readCustomProfileImport(const CustomImportArgs &args);
// The same on a worker thread.
[[nodiscard]] QCoro::Task<CustomProfileImport> readCustomProfileImportTask(CustomImportArgs args);
