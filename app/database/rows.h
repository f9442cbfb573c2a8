#pragma once

// Row records: one immutable record per table holding one whole row, with
// one field per column in declared order. A field is optional exactly where
// its column is NULL; lists, sets and maps are handed on by reference
// (shared_value.h). The field lists are also the schema (schema.h).
//
// Every row record gives:
// - `toColumns()`: SQL column name to bound value for every field that is
//   not null (a converter may still give an explicit NULL: default
//   overrides), used when the record itself is inserted or upserted;
// - `toJson()`: one key per field name in column order; date-times as
//   milliseconds since 1970 UTC, enumerations by name, JSON fields as their
//   own JSON form;
// - `toString()`, equality and hash from the record kit;
// - `decode(row, prefix)`: the record of a result row whose columns are
//   keyed by SQL name, or by prefix, "." and SQL name, in any order; the
//   names are looked up once per result, not per row. Raises for a NULL or
//   missing value in a NOT NULL column, an unknown enumeration name and a
//   converter that cannot read its text.

#include "app/database/schema.h"
#include "app/database/shared_value.h"
#include "app/database/sql_value.h"
#include "app/enum/core_enums.h"
#include "app/enum/rule_enums.h"
#include "app/enum/settings_enums.h"
#include "app/models/clash_config/profile_overrides.h"
#include "app/models/icon_set.h"
#include "app/models/subscription_info.h"

#include <QStringList>

#include <array>
#include <optional>
#include <string_view>

// The members every row record declares beside its fields.
#define LARKMOOR_ROW_RECORD(Type)                                                       \
    static constexpr std::string_view typeName = #Type;                                 \
    [[nodiscard]] SqlColumns toColumns() const;                                         \
    [[nodiscard]] Json toJson() const;                                                  \
    void appendJson(std::string &out) const;                                            \
    [[nodiscard]] QString toString() const;                                             \
    [[nodiscard]] static Type decode(const SqlRow &row, const QString &prefix = {});    \
    /* The record of the columns at `offset`, `offset + 1`, ... in declared order,  */ \
    /* for a result laid out by hand; the database's own reads use `decode`.       */ \
    [[nodiscard]] static Type decodeAt(const SqlRow &row, qsizetype offset = 0)

struct RawProfile : Record<RawProfile>
{
    qint64 id = 0;
    ProfileType type = ProfileType::file;
    QString label;
    std::optional<QString> currentGroupName;
    QString url;
    // NULL in every row this version writes (the key lives in the credential store).
    std::optional<QString> ageSecretKey;
    std::optional<QDateTime> lastUpdateDate;
    ExtendType extendType = ExtendType::standard;
    std::optional<qint64> scriptId;
    std::optional<QString> matchTarget;
    qint64 autoUpdateDurationMillis = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = false;
    Shared<OrderedMap<QString, QString>> selectedMap;
    Shared<OrderedSet<QString>> unfoldSet;
    std::optional<qint64> order;
    std::optional<ProfileOverrides> overrides;

    static auto fields()
    {
        using namespace dbschema;
        using R = RawProfile;
        return rec::FieldList{
            column(&R::id, "id", "id"),
            column(&R::type, "type", "type"),
            column(&R::label, "label", "label"),
            column(&R::currentGroupName, "currentGroupName", "current_group_name"),
            column(&R::url, "url", "url"),
            column(&R::ageSecretKey, "ageSecretKey", "age_secret_key").masked(),
            column(&R::lastUpdateDate, "lastUpdateDate", "last_update_date"),
            column(&R::extendType, "extendType", "extend_type"),
            column(&R::scriptId, "scriptId", "script_id"),
            column(&R::matchTarget, "matchTarget", "match_target"),
            column(&R::autoUpdateDurationMillis, "autoUpdateDurationMillis", "auto_update_duration_millis"),
            column(&R::subscriptionInfo, "subscriptionInfo", "subscription_info"),
            column(&R::autoUpdate, "autoUpdate", "auto_update"),
            column(&R::selectedMap, "selectedMap", "selected_map"),
            column(&R::unfoldSet, "unfoldSet", "unfold_set"),
            column(&R::order, "order", "order"),
            column(&R::overrides, "overrides", "overrides"),
        };
    }
    static constexpr std::string_view tableName = "profiles";
    static constexpr std::array<std::string_view, 1> primaryKey{"id"};
    LARKMOOR_ROW_RECORD(RawProfile);
};
REC_EXTERN(RawProfile);

struct RawScript : Record<RawScript>
{
    qint64 id = 0;
    QString label;
    QDateTime lastUpdateTime;
    std::optional<QString> url;
    std::optional<qint64> order;

    static auto fields()
    {
        using namespace dbschema;
        using R = RawScript;
        return rec::FieldList{
            column(&R::id, "id", "id"),
            column(&R::label, "label", "label"),
            column(&R::lastUpdateTime, "lastUpdateTime", "last_update_time"),
            column(&R::url, "url", "url"),
            column(&R::order, "order", "order"),
        };
    }
    static constexpr std::string_view tableName = "scripts";
    static constexpr std::array<std::string_view, 1> primaryKey{"id"};
    LARKMOOR_ROW_RECORD(RawScript);
};
REC_EXTERN(RawScript);

struct RawRule : Record<RawRule>
{
    qint64 id = 0;
    // None for a global rule.
    std::optional<qint64> profileId;
    RuleAction ruleAction = RuleAction::DOMAIN;
    std::optional<QString> content;
    std::optional<QString> ruleTarget;
    std::optional<QString> ruleProvider;
    std::optional<QString> subRule;
    bool noResolve = false;
    bool src = false;
    std::optional<QString> order;

    static auto fields()
    {
        using namespace dbschema;
        using R = RawRule;
        return rec::FieldList{
            column(&R::id, "id", "id"),
            column(&R::profileId, "profileId", "profile_id").references("REFERENCES profiles (id) ON DELETE CASCADE"),
            column(&R::ruleAction, "ruleAction", "rule_action"),
            column(&R::content, "content", "content"),
            column(&R::ruleTarget, "ruleTarget", "rule_target"),
            column(&R::ruleProvider, "ruleProvider", "rule_provider"),
            column(&R::subRule, "subRule", "sub_rule"),
            column(&R::noResolve, "noResolve", "no_resolve").withDefault("0"),
            column(&R::src, "src", "src").withDefault("0"),
            column(&R::order, "order", "order"),
        };
    }
    static constexpr std::string_view tableName = "rules";
    static constexpr std::array<std::string_view, 1> primaryKey{"id"};
    LARKMOOR_ROW_RECORD(RawRule);
};
REC_EXTERN(RawRule);

struct RawDisabledRule : Record<RawDisabledRule>
{
    qint64 profileId = 0;
    qint64 ruleId = 0;

    static auto fields()
    {
        using namespace dbschema;
        using R = RawDisabledRule;
        return rec::FieldList{
            column(&R::profileId, "profileId", "profile_id").references("REFERENCES profiles (id) ON DELETE CASCADE"),
            column(&R::ruleId, "ruleId", "rule_id").references("REFERENCES rules (id) ON DELETE CASCADE"),
        };
    }
    static constexpr std::string_view tableName = "disabled_rules";
    static constexpr std::array<std::string_view, 2> primaryKey{"profile_id", "rule_id"};
    LARKMOOR_ROW_RECORD(RawDisabledRule);
};
REC_EXTERN(RawDisabledRule);

struct RawProxyGroup : Record<RawProxyGroup>
{
    qint64 id = 0;
    qint64 profileId = 0;
    QString name;
    // The group type's configuration text ("select", "url-test", ...).
    QString type;
    std::optional<Shared<QStringList>> proxies;
    std::optional<Shared<QStringList>> use;
    // JSON object text of the group's further options, kept as text.
    QString definition = QStringLiteral("{}");
    std::optional<QString> order;

    static auto fields()
    {
        using namespace dbschema;
        using R = RawProxyGroup;
        return rec::FieldList{
            column(&R::id, "id", "id"),
            column(&R::profileId, "profileId", "profile_id").references("REFERENCES profiles (id) ON DELETE CASCADE"),
            column(&R::name, "name", "name"),
            column(&R::type, "type", "type"),
            column(&R::proxies, "proxies", "proxies"),
            column(&R::use, "use", "use"),
            column(&R::definition, "definition", "definition").withDefault("'{}'"),
            column(&R::order, "order", "order"),
        };
    }
    static constexpr std::string_view tableName = "proxy_groups";
    static constexpr std::array<std::string_view, 1> primaryKey{"id"};
    LARKMOOR_ROW_RECORD(RawProxyGroup);
};
REC_EXTERN(RawProxyGroup);

// One usage record per icon URL; the row record is the model itself.
struct IconRecord : Record<IconRecord>
{
    QString url;
    // Milliseconds since 1970 UTC (a plain integer, not a date-time column).
    qint64 lastAccessed = 0;

    static auto fields()
    {
        using namespace dbschema;
        using R = IconRecord;
        return rec::FieldList{
            column(&R::url, "url", "url"),
            column(&R::lastAccessed, "lastAccessed", "last_accessed"),
        };
    }
    static constexpr std::string_view tableName = "icon_records";
    static constexpr std::array<std::string_view, 1> primaryKey{"url"};
    LARKMOOR_ROW_RECORD(IconRecord);
};
REC_EXTERN(IconRecord);

struct RawIconSet : Record<RawIconSet>
{
    qint64 id = 0;
    QString name;
    QString url;
    Shared<QList<IconSetIcon>> icons;
    std::optional<QDateTime> lastUpdateTime;
    std::optional<qint64> order;

    static auto fields()
    {
        using namespace dbschema;
        using R = RawIconSet;
        return rec::FieldList{
            column(&R::id, "id", "id"),
            column(&R::name, "name", "name"),
            column(&R::url, "url", "url"),
            column(&R::icons, "icons", "icons"),
            column(&R::lastUpdateTime, "lastUpdateTime", "last_update_time"),
            column(&R::order, "order", "order"),
        };
    }
    static constexpr std::string_view tableName = "icon_sets";
    static constexpr std::array<std::string_view, 1> primaryKey{"id"};
    LARKMOOR_ROW_RECORD(RawIconSet);
};
REC_EXTERN(RawIconSet);

struct RawClashProvider : Record<RawClashProvider>
{
    qint64 id = 0;
    ProviderKind kind = ProviderKind::rule;
    QString label;
    QString url;
    std::optional<RuleProviderBehavior> behavior;
    std::optional<RuleProviderFormat> format;
    std::optional<qint64> order;

    static auto fields()
    {
        using namespace dbschema;
        using R = RawClashProvider;
        return rec::FieldList{
            column(&R::id, "id", "id"),
            column(&R::kind, "kind", "kind"),
            column(&R::label, "label", "label"),
            column(&R::url, "url", "url"),
            column(&R::behavior, "behavior", "behavior"),
            column(&R::format, "format", "format"),
            column(&R::order, "order", "order"),
        };
    }
    static constexpr std::string_view tableName = "clash_providers";
    static constexpr std::array<std::string_view, 1> primaryKey{"id"};
    LARKMOOR_ROW_RECORD(RawClashProvider);
};
REC_EXTERN(RawClashProvider);

struct RawCustomProxy : Record<RawCustomProxy>
{
    qint64 id = 0;
    // The proxy in the core's proxy keys.
    Shared<OrderedMap<QString, Json>> definition;
    std::optional<QString> order;
    // Names of the proxy's option fields left empty.
    std::optional<Shared<OrderedSet<QString>>> emptyOptions;

    static auto fields()
    {
        using namespace dbschema;
        using R = RawCustomProxy;
        return rec::FieldList{
            column(&R::id, "id", "id"),
            column(&R::definition, "definition", "definition"),
            column(&R::order, "order", "order"),
            column(&R::emptyOptions, "emptyOptions", "empty_options"),
        };
    }
    static constexpr std::string_view tableName = "custom_proxies";
    static constexpr std::array<std::string_view, 1> primaryKey{"id"};
    LARKMOOR_ROW_RECORD(RawCustomProxy);
};
REC_EXTERN(RawCustomProxy);

// Within profile `profileId`, custom proxy `proxyId` dials through the
// proxy or group named `target`.
struct RawProxyDialer : Record<RawProxyDialer>
{
    qint64 profileId = 0;
    qint64 proxyId = 0;
    QString target;

    static auto fields()
    {
        using namespace dbschema;
        using R = RawProxyDialer;
        return rec::FieldList{
            column(&R::profileId, "profileId", "profile_id").references("REFERENCES profiles (id) ON DELETE CASCADE"),
            column(&R::proxyId, "proxyId", "proxy_id").references("REFERENCES custom_proxies (id) ON DELETE CASCADE"),
            column(&R::target, "target", "target"),
        };
    }
    static constexpr std::string_view tableName = "proxy_dialers";
    static constexpr std::array<std::string_view, 2> primaryKey{"profile_id", "proxy_id"};
    LARKMOOR_ROW_RECORD(RawProxyDialer);
};
REC_EXTERN(RawProxyDialer);

#undef LARKMOOR_ROW_RECORD
