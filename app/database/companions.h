/*
 * Models a partial row as a struct of `Value` members, so that leaving a column alone and setting
 * it to NULL are different things. `Value` converts implicitly from its content, which lets the
 * factories and later assignments use plain values. Every companion lists its members a second
 * time in `fields()`, pairing each with a name, and takes its shared declarations from one macro.
 * A column change therefore touches the member, its entry in `fields()` and, when an insert must
 * give it, the factory.
 */
#pragma once

// Companions: any subset of a row's columns, for inserts and updates. Each
// companion has the fields of its row record, of the same names and types,
// each wrapped in `Value`: absent (not written at all) or present (written,
// NULL included where the column allows it). A field goes to the column of
// the row field of its name, whatever the order. The three tables with a
// hidden row id end with a `rowid` field, which the application never sets.
//
// `insert(...)` takes the fields an insert must give; the rest stay absent
// until set (`copyWith`). `toColumns()` holds exactly the present fields.

#include "app/database/rows.h"

#include <type_traits>
#include <utility>

// A nullable column uses `Value<std::optional<X>>`, which has three states: `Value()` leaves the
// column out, `Value(std::nullopt)` writes NULL, and `Value(x)` writes x. For a plain `Value<X>`
// there is no NULL state.
template <class T>
class Value
{
public:
    // Starts absent, which is what makes an unnamed field in a designated initializer stay out of
    // the write.
    Value() = default;
    // The first condition keeps this template from taking over copies and moves of a `Value`,
    // which would otherwise match it better for a non-const source. The second lets overload
    // resolution reject types that cannot build a T. It also admits T's explicit constructors,
    // since the content is built in place.
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Value> && std::is_constructible_v<T, U &&>)
    Value(U &&value)
        : _value(std::in_place, std::forward<U>(value))
    {
    }
    // The same as `Value()`, spelled out for places where leaving a column alone should be
    // visible. Assigning it to a field takes that column out again.
    [[nodiscard]] static Value absent() { return Value(); }

    [[nodiscard]] bool present() const { return _value.has_value(); }
    // Only for a present value.
    [[nodiscard]] const T &operator*() const { return *_value; }
    // Needs a present value just as `operator*` does; on an absent one the behaviour is undefined,
    // so ask `present()` first.
    [[nodiscard]] const T *operator->() const { return &*_value; }

    [[nodiscard]] QString toString() const
    {
        // The wrapper stays visible in the text, so a present NULL and an absent field read
        // differently.
        return _value ? QStringLiteral("Value(") + rec::textOf(*_value) + u')' : QStringLiteral("Value.absent()");
    }

    // Equality and hash both work on the wrapping optional, not on the bare content. Change them
    // together, since equal values must hash alike for use as a key.
    friend bool operator==(const Value &a, const Value &b) { return rec::valueEquals(a._value, b._value); }
    friend size_t qHash(const Value &value, size_t seed = 0) { return rec::valueHash(value._value, seed); }

private:
    // Empty means absent. For a nullable column this is an optional inside an optional: the outer
    // one tells whether to write, the inner one whether to write NULL.
    std::optional<T> _value;
};

// Ends without a semicolon so that each use supplies its own. `#Type` turns the type's name into
// text, so it must be given exactly as the struct is spelled. The two functions are defined by the
// macro in the .cpp file.
#define LARKMOOR_COMPANION(Type, RowType)                        \
    using Row = RowType;                                         \
    static constexpr std::string_view typeName = #Type;          \
    [[nodiscard]] SqlColumns toColumns() const;                  \
    [[nodiscard]] QString toString() const

// The widest companion, with 17 fields. `insert` asks for eight of them; the nine left absent are
// `id` and the eight that may be NULL.
struct ProfilesCompanion : Record<ProfilesCompanion>
{
    Value<qint64> id;
    Value<ProfileType> type;
    Value<QString> label;
    // Clearing this column takes a present `std::nullopt`; an absent value in an update leaves the
    // stored one as it was.
    Value<std::optional<QString>> currentGroupName;
    Value<QString> url;
    Value<std::optional<QString>> ageSecretKey;
    Value<std::optional<QDateTime>> lastUpdateDate;
    Value<ExtendType> extendType;
    Value<std::optional<qint64>> scriptId;
    Value<std::optional<QString>> matchTarget;
    Value<qint64> autoUpdateDurationMillis;
    Value<std::optional<SubscriptionInfo>> subscriptionInfo;
    Value<bool> autoUpdate;
    Value<Shared<OrderedMap<QString, QString>>> selectedMap;
    Value<Shared<OrderedSet<QString>>> unfoldSet;
    Value<std::optional<qint64>> order;
    Value<std::optional<ProfileOverrides>> overrides;

    // Pairs each member with the name that links it to the row's field. A new member needs its
    // entry here as well, because declaring it does not add it to the list.
    static auto fields()
    {
        using namespace rec;
        using C = ProfilesCompanion;
        // `ageSecretKey` is the one entry marked `hidden()`; keep the mark when editing the list.
        return rec::FieldList{
            field(&C::id, "id"),
            field(&C::type, "type"),
            field(&C::label, "label"),
            field(&C::currentGroupName, "currentGroupName"),
            field(&C::url, "url"),
            field(&C::ageSecretKey, "ageSecretKey").hidden(),
            field(&C::lastUpdateDate, "lastUpdateDate"),
            field(&C::extendType, "extendType"),
            field(&C::scriptId, "scriptId"),
            field(&C::matchTarget, "matchTarget"),
            field(&C::autoUpdateDurationMillis, "autoUpdateDurationMillis"),
            field(&C::subscriptionInfo, "subscriptionInfo"),
            field(&C::autoUpdate, "autoUpdate"),
            field(&C::selectedMap, "selectedMap"),
            field(&C::unfoldSet, "unfoldSet"),
            field(&C::order, "order"),
            field(&C::overrides, "overrides"),
        };
    }
    LARKMOOR_COMPANION(ProfilesCompanion, RawProfile);

    // Arguments are taken by value and moved on, so a caller that is done with a string can move
    // it in and save a copy.
    [[nodiscard]] static ProfilesCompanion insert(ProfileType type, QString label, QString url, ExtendType extendType,
                                                  qint64 autoUpdateDurationMillis, bool autoUpdate,
                                                  Shared<OrderedMap<QString, QString>> selectedMap,
                                                  Shared<OrderedSet<QString>> unfoldSet);
};
REC_EXTERN(ProfilesCompanion);

// After `insert`, `id`, `url` and `order` are still absent. Unlike in the profiles, the update
// time is not nullable and has to be given.
struct ScriptsCompanion : Record<ScriptsCompanion>
{
    Value<qint64> id;
    Value<QString> label;
    Value<QDateTime> lastUpdateTime;
    Value<std::optional<QString>> url;
    Value<std::optional<qint64>> order;

    static auto fields()
    {
        using namespace rec;
        using C = ScriptsCompanion;
        return rec::FieldList{
            field(&C::id, "id"),
            field(&C::label, "label"),
            field(&C::lastUpdateTime, "lastUpdateTime"),
            field(&C::url, "url"),
            field(&C::order, "order"),
        };
    }
    LARKMOOR_COMPANION(ScriptsCompanion, RawScript);

    [[nodiscard]] static ScriptsCompanion insert(QString label, QDateTime lastUpdateTime);
};
REC_EXTERN(ScriptsCompanion);

// Only `ruleAction` is asked for on insert; the other nine fields start absent.
struct RulesCompanion : Record<RulesCompanion>
{
    Value<qint64> id;
    Value<std::optional<qint64>> profileId;
    Value<RuleAction> ruleAction;
    Value<std::optional<QString>> content;
    Value<std::optional<QString>> ruleTarget;
    Value<std::optional<QString>> ruleProvider;
    Value<std::optional<QString>> subRule;
    // Neither this nor `src` can hold NULL, yet `insert` asks for neither: set them with
    // `copyWith` when the row needs a given value.
    Value<bool> noResolve;
    Value<bool> src;
    // The position is text here, while profiles and scripts use an integer. Compared as text, "10"
    // comes before "2".
    Value<std::optional<QString>> order;

    static auto fields()
    {
        using namespace rec;
        using C = RulesCompanion;
        return rec::FieldList{
            field(&C::id, "id"),
            field(&C::profileId, "profileId"),
            field(&C::ruleAction, "ruleAction"),
            field(&C::content, "content"),
            field(&C::ruleTarget, "ruleTarget"),
            field(&C::ruleProvider, "ruleProvider"),
            field(&C::subRule, "subRule"),
            field(&C::noResolve, "noResolve"),
            field(&C::src, "src"),
            field(&C::order, "order"),
        };
    }
    LARKMOOR_COMPANION(RulesCompanion, RawRule);

    [[nodiscard]] static RulesCompanion insert(RuleAction ruleAction);
};
REC_EXTERN(RulesCompanion);

// A pair of ids with no `id` column of its own. `insert` fills both and leaves `rowid` absent.
struct DisabledRulesCompanion : Record<DisabledRulesCompanion>
{
    Value<qint64> profileId;
    Value<qint64> ruleId;
    Value<qint64> rowid;

    static auto fields()
    {
        using namespace rec;
        using C = DisabledRulesCompanion;
        return rec::FieldList{
            field(&C::profileId, "profileId"),
            field(&C::ruleId, "ruleId"),
            field(&C::rowid, "rowid"),
        };
    }
    LARKMOOR_COMPANION(DisabledRulesCompanion, RawDisabledRule);

    [[nodiscard]] static DisabledRulesCompanion insert(qint64 profileId, qint64 ruleId);
};
REC_EXTERN(DisabledRulesCompanion);

// `insert` gives the owner, name and type; the members, the definition and the order are added
// afterwards when wanted.
struct ProxyGroupsCompanion : Record<ProxyGroupsCompanion>
{
    Value<qint64> id;
    Value<qint64> profileId;
    Value<QString> name;
    Value<QString> type;
    // NULL and an empty list are separate states here, and so in `use`: a present `std::nullopt`
    // against a present empty QStringList.
    Value<std::optional<Shared<QStringList>>> proxies;
    Value<std::optional<Shared<QStringList>>> use;
    // Not nullable but left absent by `insert`, so an insert without it does not mention the
    // column.
    Value<QString> definition;
    Value<std::optional<QString>> order;

    static auto fields()
    {
        using namespace rec;
        using C = ProxyGroupsCompanion;
        return rec::FieldList{
            field(&C::id, "id"),
            field(&C::profileId, "profileId"),
            field(&C::name, "name"),
            field(&C::type, "type"),
            field(&C::proxies, "proxies"),
            field(&C::use, "use"),
            field(&C::definition, "definition"),
            field(&C::order, "order"),
        };
    }
    LARKMOOR_COMPANION(ProxyGroupsCompanion, RawProxyGroup);

    [[nodiscard]] static ProxyGroupsCompanion insert(qint64 profileId, QString name, QString type);
};
REC_EXTERN(ProxyGroupsCompanion);

// Keyed by no `id` field: the url and the access time are the data, and `insert` gives both.
struct IconRecordsCompanion : Record<IconRecordsCompanion>
{
    Value<QString> url;
    // A plain integer, unlike the QDateTime fields elsewhere, so it carries no unit or time zone
    // in its type.
    Value<qint64> lastAccessed;
    Value<qint64> rowid;

    static auto fields()
    {
        using namespace rec;
        using C = IconRecordsCompanion;
        return rec::FieldList{
            field(&C::url, "url"),
            field(&C::lastAccessed, "lastAccessed"),
            field(&C::rowid, "rowid"),
        };
    }
    LARKMOOR_COMPANION(IconRecordsCompanion, IconRecord);

    [[nodiscard]] static IconRecordsCompanion insert(QString url, qint64 lastAccessed);
};
REC_EXTERN(IconRecordsCompanion);

// `insert` takes the name, url and icons. `lastUpdateTime` stays absent until it is set, and can
// be set to NULL.
struct IconSetsCompanion : Record<IconSetsCompanion>
{
    Value<qint64> id;
    Value<QString> name;
    Value<QString> url;
    // The whole icon list is one field, so an update replaces it as a unit; there is no way to
    // write a single icon through this companion.
    Value<Shared<QList<IconSetIcon>>> icons;
    Value<std::optional<QDateTime>> lastUpdateTime;
    Value<std::optional<qint64>> order;

    static auto fields()
    {
        using namespace rec;
        using C = IconSetsCompanion;
        return rec::FieldList{
            field(&C::id, "id"),
            field(&C::name, "name"),
            field(&C::url, "url"),
            field(&C::icons, "icons"),
            field(&C::lastUpdateTime, "lastUpdateTime"),
            field(&C::order, "order"),
        };
    }
    LARKMOOR_COMPANION(IconSetsCompanion, RawIconSet);

    [[nodiscard]] static IconSetsCompanion insert(QString name, QString url, Shared<QList<IconSetIcon>> icons);
};
REC_EXTERN(IconSetsCompanion);

// One struct serves each `ProviderKind`, which is why `insert` wants the kind first.
struct ClashProvidersCompanion : Record<ClashProvidersCompanion>
{
    Value<qint64> id;
    Value<ProviderKind> kind;
    Value<QString> label;
    Value<QString> url;
    // Typed for rule providers and nullable, as is `format`; `insert` leaves both absent whatever
    // the kind.
    Value<std::optional<RuleProviderBehavior>> behavior;
    Value<std::optional<RuleProviderFormat>> format;
    Value<std::optional<qint64>> order;

    static auto fields()
    {
        using namespace rec;
        using C = ClashProvidersCompanion;
        return rec::FieldList{
            field(&C::id, "id"),
            field(&C::kind, "kind"),
            field(&C::label, "label"),
            field(&C::url, "url"),
            field(&C::behavior, "behavior"),
            field(&C::format, "format"),
            field(&C::order, "order"),
        };
    }
    LARKMOOR_COMPANION(ClashProvidersCompanion, RawClashProvider);

    [[nodiscard]] static ClashProvidersCompanion insert(ProviderKind kind, QString label, QString url);
};
REC_EXTERN(ClashProvidersCompanion);

// The proxy itself is a single ordered map of JSON values, so changing one option means giving the
// whole map again.
struct CustomProxiesCompanion : Record<CustomProxiesCompanion>
{
    Value<qint64> id;
    Value<Shared<OrderedMap<QString, Json>>> definition;
    Value<std::optional<QString>> order;
    // May be absent, NULL, an empty set or a filled one; the first three are distinct, so test
    // `present()` before looking at the inner optional.
    Value<std::optional<Shared<OrderedSet<QString>>>> emptyOptions;

    static auto fields()
    {
        using namespace rec;
        using C = CustomProxiesCompanion;
        return rec::FieldList{
            field(&C::id, "id"),
            field(&C::definition, "definition"),
            field(&C::order, "order"),
            field(&C::emptyOptions, "emptyOptions"),
        };
    }
    LARKMOOR_COMPANION(CustomProxiesCompanion, RawCustomProxy);

    [[nodiscard]] static CustomProxiesCompanion insert(Shared<OrderedMap<QString, Json>> definition);
};
REC_EXTERN(CustomProxiesCompanion);

// Ties a profile and a proxy to a target. All three are asked for by `insert`, and the two ids
// share a type, so mind their order: profile first.
struct ProxyDialersCompanion : Record<ProxyDialersCompanion>
{
    Value<qint64> profileId;
    Value<qint64> proxyId;
    Value<QString> target;
    Value<qint64> rowid;

    // The names must match the fields of `RawProxyDialer`, since the column is found by name and
    // not by position.
    static auto fields()
    {
        using namespace rec;
        using C = ProxyDialersCompanion;
        return rec::FieldList{
            field(&C::profileId, "profileId"),
            field(&C::proxyId, "proxyId"),
            field(&C::target, "target"),
            field(&C::rowid, "rowid"),
        };
    }
    LARKMOOR_COMPANION(ProxyDialersCompanion, RawProxyDialer);

    [[nodiscard]] static ProxyDialersCompanion insert(qint64 profileId, qint64 proxyId, QString target);
};
REC_EXTERN(ProxyDialersCompanion);

#undef LARKMOOR_COMPANION
