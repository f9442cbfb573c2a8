/*
 * Copies models into companions for writing and stored rows back into models, field by field. Most
 * pairs are plain copies; the care goes into columns that may be NULL, where each direction has to
 * agree with the other on what NULL stands for. Proxy groups are split between columns and a JSON
 * text on the way in and joined again through one JSON object on the way out. Custom proxies
 * change container types and turn their empty options into names and back. A field added to a
 * model has to be added in both directions, or it is lost on the next write and read.
 */
#include "app/database/model_mapping.h"

#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/enum_table.h"

#include <nlohmann/json.hpp>

namespace model_mapping_detail {

// The group fields kept in columns of their own, never in `definition`.
constexpr std::array<const char *, 7> groupColumnKeys{"profileId", "id", "name", "type", "proxies", "use", "order"};

QString groupOptionsLabel()
{
    return QStringLiteral("proxy group options");
}

// Keeps a missing list apart from an empty one: nothing becomes JSON null, an empty list becomes
// [].
Json listJson(const std::optional<Shared<QStringList>> &list)
{
    if (!list)
        return nullptr;
    Json out = Json::array();
    for (const QString &item : list->get())
        out.push_back(item.toStdString());
    return out;
}

// As in listJson(), a missing list stays missing and does not turn into an empty one.
std::optional<Shared<QStringList>> sharedList(const std::optional<QList<QString>> &list)
{
    if (!list)
        return std::nullopt;
    return Shared<QStringList>(QStringList(*list));
}

} // namespace model_mapping_detail

ProfilesCompanion toCompanion(const Profile &profile, std::optional<qint64> order)
{
    // The typed empty optional writes NULL into the key column, which tells
    // ProfilesQuery::complete() to ask the key store instead. `order` is tested for presence, not
    // for its value, so a given 0 replaces the profile's own order. The initializers have to
    // follow the declaration order of the fields, here and in the other mappings.
    return ProfilesCompanion{
        .id = profile.id,
        .type = profile.type,
        .label = profile.label,
        .currentGroupName = profile.currentGroupName,
        .url = profile.url,
        .ageSecretKey = std::optional<QString>(),
        .lastUpdateDate = profile.lastUpdateDate,
        .extendType = profile.extendType,
        .scriptId = profile.scriptId,
        .matchTarget = profile.matchTarget,
        .autoUpdateDurationMillis = qint64(profile.autoUpdateDuration.count() / 1000),
        .subscriptionInfo = profile.subscriptionInfo,
        .autoUpdate = profile.autoUpdate,
        .selectedMap = Shared<OrderedMap<QString, QString>>(profile.selectedMap),
        .unfoldSet = Shared<OrderedSet<QString>>(profile.unfoldSet),
        .order = order ? order : profile.order,
        .overrides = std::optional<ProfileOverrides>(profile.overrides),
    };
}

ScriptsCompanion toCompanion(const Script &script, std::optional<qint64> order)
{
    return ScriptsCompanion{
        .id = script.id,
        .label = script.label,
        .lastUpdateTime = script.lastUpdateTime,
        .url = script.url,
        .order = order ? order : script.order,
    };
}

IconSetsCompanion toCompanion(const IconSet &iconSet, std::optional<qint64> order)
{
    // An invalid time is stored as NULL, and toIconSet() turns NULL back into an invalid
    // QDateTime, so "not updated yet" survives the round trip.
    return IconSetsCompanion{
        .id = iconSet.id,
        .name = iconSet.name,
        .url = iconSet.url,
        .icons = Shared<QList<IconSetIcon>>(iconSet.icons),
        .lastUpdateTime = iconSet.lastUpdateTime.isValid() ? std::optional(iconSet.lastUpdateTime) : std::nullopt,
        .order = order ? order : iconSet.order,
    };
}

ClashProvidersCompanion toCompanion(const ClashProvider &provider, std::optional<qint64> order)
{
    // Behavior and format are always filled in here, so the defaults in toClashProvider() apply
    // only to rows that did not come from this mapping.
    return ClashProvidersCompanion{
        .id = provider.id,
        .kind = ProviderKind::rule,
        .label = provider.label,
        .url = provider.url,
        .behavior = std::optional(provider.behavior),
        .format = std::optional(provider.format),
        .order = order ? order : provider.order,
    };
}

RulesCompanion toCompanion(const Rule &rule, std::optional<qint64> profileId)
{
    // The argument wins over the rule's own profile, the reverse of what holds for proxy groups.
    // The order has no such replacement and is copied as it is.
    return RulesCompanion{
        .id = rule.id,
        .profileId = profileId ? profileId : rule.profileId,
        .ruleAction = rule.ruleAction,
        .content = rule.content,
        .ruleTarget = rule.ruleTarget,
        .ruleProvider = rule.ruleProvider,
        .subRule = rule.subRule,
        .noResolve = rule.noResolve,
        .src = rule.src,
        .order = rule.order,
    };
}

DisabledRulesCompanion toCompanion(const DisabledRule &mark)
{
    return DisabledRulesCompanion{.profileId = mark.profileId, .ruleId = mark.ruleId};
}

ProxyGroupsCompanion toCompanion(const ProxyGroup &group, std::optional<qint64> profileId, std::optional<QString> order)
{
    using namespace model_mapping_detail;
    // The argument is only a fallback: a group of profile 4 written with `profileId` 7 stays with
    // profile 4.
    const std::optional<qint64> owner = group.profileId ? group.profileId : profileId;
    if (!owner)
        throw MissingProfileIdError("The proxy group \"" + group.name.toStdString() + "\" belongs to no profile");
    const Json form = group.toJson();
    Json options = Json::object();
    // Sorts the group's JSON form by exclusion, so an option new to toJson() reaches `definition`
    // without a change here, while a new column also needs its key in groupColumnKeys. A form with
    // name "A", x = 50 and y = null leaves {"x":50}.
    for (const auto &[key, value] : form.items()) {
        if (value.is_null()
            || std::find(groupColumnKeys.begin(), groupColumnKeys.end(), key) != groupColumnKeys.end())
            continue;
        options[key] = value;
    }
    // Proxies and use may be missing and are then stored as missing. The definition is an object
    // even without options: the text {} and not an empty one.
    return ProxyGroupsCompanion{
        .id = group.id,
        .profileId = *owner,
        .name = group.name,
        .type = enumJson(group.type),
        .proxies = sharedList(group.proxies),
        .use = sharedList(group.use),
        .definition = QString::fromStdString(options.dump()),
        .order = order ? order : group.order,
    };
}

CustomProxiesCompanion toCompanion(const CustomProxy &proxy, std::optional<QString> order)
{
    OrderedMap<QString, Json> definition;
    for (const auto &[key, value] : proxy.definition.json().items())
        definition.insert(QString::fromStdString(key), value);
    OrderedSet<QString> empty;
    // Stored by name rather than by number, so reordering the enum leaves stored rows valid;
    // renaming a field does not, since toCustomProxy() looks the names up again.
    for (const ProxyField field : proxy.emptyOptions)
        empty.insert(enumName(field));
    // An empty set is stored as a set, not as NULL; the reader treats both alike.
    return CustomProxiesCompanion{
        .id = proxy.id,
        .definition = Shared<OrderedMap<QString, Json>>(std::move(definition)),
        .order = order ? order : proxy.order,
        .emptyOptions = std::optional(Shared<OrderedSet<QString>>(std::move(empty))),
    };
}

ProxyDialersCompanion toCompanion(const ProxyDialer &dialer)
{
    return ProxyDialersCompanion{.profileId = dialer.profileId, .proxyId = dialer.proxyId, .target = dialer.target};
}

Profile toProfile(const RawProfile &row)
{
    // A NULL key becomes the empty text only for the moment: ProfilesQuery::complete() then puts
    // in the key from the key store.
    return Profile{
        .id = row.id,
        .type = row.type,
        .label = row.label,
        .currentGroupName = row.currentGroupName,
        .url = row.url,
        .ageSecretKey = row.ageSecretKey.value_or(QString()),
        .lastUpdateDate = row.lastUpdateDate,
        .autoUpdateDuration = std::chrono::milliseconds(row.autoUpdateDurationMillis),
        .subscriptionInfo = row.subscriptionInfo,
        .autoUpdate = row.autoUpdate,
        .selectedMap = row.selectedMap.get(),
        .unfoldSet = row.unfoldSet.get(),
        .extendType = row.extendType,
        .scriptId = row.scriptId,
        .matchTarget = row.matchTarget,
        .order = row.order,
        .overrides = row.overrides.value_or(ProfileOverrides{}),
    };
}

Script toScript(const RawScript &row)
{
    return Script{.id = row.id, .label = row.label, .lastUpdateTime = row.lastUpdateTime, .url = row.url,
                  .order = row.order};
}

IconSet toIconSet(const RawIconSet &row)
{
    return IconSet{.id = row.id,
                   .name = row.name,
                   .url = row.url,
                   .icons = row.icons.get(),
                   .lastUpdateTime = row.lastUpdateTime.value_or(QDateTime()),
                   .order = row.order};
}

ClashProvider toClashProvider(const RawClashProvider &row)
{
    // Both columns may be NULL, while the model's fields need a value, so the defaults are settled
    // here.
    return ClashProvider{.id = row.id,
                         .label = row.label,
                         .url = row.url,
                         .behavior = row.behavior.value_or(RuleProviderBehavior::classical),
                         .format = row.format.value_or(RuleProviderFormat::yaml),
                         .order = row.order};
}

Rule toRule(const RawRule &row)
{
    return Rule{.id = row.id,
                .profileId = row.profileId,
                .ruleAction = row.ruleAction,
                .content = row.content,
                .ruleTarget = row.ruleTarget,
                .ruleProvider = row.ruleProvider,
                .subRule = row.subRule,
                .noResolve = row.noResolve,
                .src = row.src,
                .order = row.order};
}

DisabledRule toDisabledRule(const RawDisabledRule &row)
{
    return DisabledRule{.profileId = row.profileId, .ruleId = row.ruleId};
}

// Rebuilds the JSON form that ProxyGroup::fromJson expects, in three steps: parse the options, lay
// the columns over them, decode the whole.
ProxyGroup toProxyGroup(const RawProxyGroup &row)
{
    using namespace model_mapping_detail;
    const QString label = groupOptionsLabel();
    Json map = decodeOrRestoreDefault(
        label,
        [&] {
            Json parsed = parseBoundedJson(row.definition.toUtf8());
            // Text such as [1] parses well but is no object, and setting the named keys below
            // would throw on it, outside this guarded step. Throwing here sends it the same way as
            // unreadable text.
            if (!parsed.is_object())
                throw std::invalid_argument("The proxy group options are no JSON object");
            return parsed;
        },
        [] { return Json::object(); });
    // Set after parsing, so that the columns overwrite keys of the same name in the stored text.
    // This holds for NULL columns too: a missing list is written as null and replaces whatever the
    // text had there.
    map["profileId"] = row.profileId;
    map["id"] = row.id;
    map["name"] = row.name.toStdString();
    map["type"] = row.type.toStdString();
    map["proxies"] = listJson(row.proxies);
    map["use"] = listJson(row.use);
    map["order"] = row.order ? Json(row.order->toStdString()) : Json(nullptr);
    // The columns are judged first, so that each option is judged beside them.
    return decodeSalvaging(label, map, &ProxyGroup::fromJson, groupColumnKeys);
}

CustomProxy toCustomProxy(const RawCustomProxy &row)
{
    Json definition = Json::object();
    row.definition->forEach([&](const QString &key, const Json &value) { definition[key.toStdString()] = value; });
    OrderedSet<ProxyField> empty;
    if (row.emptyOptions) {
        for (const QString &name : row.emptyOptions->get()) {
            // A name that is dropped here is also gone from the column once the proxy is written
            // back, because toCompanion() writes the whole set.
            if (const std::optional<ProxyField> field = enumFromName<ProxyField>(name))
                empty.insert(*field);
        }
    }
    return CustomProxy{.id = row.id, .definition = JsonMap(std::move(definition)), .order = row.order,
                       .emptyOptions = std::move(empty)};
}

ProxyDialer toProxyDialer(const RawProxyDialer &row)
{
    return ProxyDialer{.profileId = row.profileId, .proxyId = row.proxyId, .target = row.target};
}
