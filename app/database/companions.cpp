/*
 * Supplies the out-of-line parts of the companions: the record instantiations, the column and text
 * conversions, and the `insert` factories. The two conversions are the same for each type, so one
 * macro writes them, handing the whole companion to the schema or record helpers. The factories
 * differ only in which fields they name; a field left out is default-built and therefore absent.
 */
#include "app/database/companions.h"

#include "app/database/sql_codec.h"

// Each companion marked REC_EXTERN in the header has its counterpart in this list, so a new
// companion needs a line in both.
REC_INSTANTIATE(ProfilesCompanion);
REC_INSTANTIATE(ScriptsCompanion);
REC_INSTANTIATE(RulesCompanion);
REC_INSTANTIATE(DisabledRulesCompanion);
REC_INSTANTIATE(ProxyGroupsCompanion);
REC_INSTANTIATE(IconRecordsCompanion);
REC_INSTANTIATE(IconSetsCompanion);
REC_INSTANTIATE(ClashProvidersCompanion);
REC_INSTANTIATE(CustomProxiesCompanion);
REC_INSTANTIATE(ProxyDialersCompanion);

// Defines the two members that the header's macro only declares. A companion missing from the uses
// below would compile but fail to link once either is called.
#define LARKMOOR_COMPANION_DEFINITIONS(Type)                                      \
    SqlColumns Type::toColumns() const { return dbschema::companionColumns(*this); } \
    QString Type::toString() const { return rec::recordText(*this); }

LARKMOOR_COMPANION_DEFINITIONS(ProfilesCompanion)
LARKMOOR_COMPANION_DEFINITIONS(ScriptsCompanion)
LARKMOOR_COMPANION_DEFINITIONS(RulesCompanion)
LARKMOOR_COMPANION_DEFINITIONS(DisabledRulesCompanion)
LARKMOOR_COMPANION_DEFINITIONS(ProxyGroupsCompanion)
LARKMOOR_COMPANION_DEFINITIONS(IconRecordsCompanion)
LARKMOOR_COMPANION_DEFINITIONS(IconSetsCompanion)
LARKMOOR_COMPANION_DEFINITIONS(ClashProvidersCompanion)
LARKMOOR_COMPANION_DEFINITIONS(CustomProxiesCompanion)
LARKMOOR_COMPANION_DEFINITIONS(ProxyDialersCompanion)

#undef LARKMOOR_COMPANION_DEFINITIONS

ProfilesCompanion ProfilesCompanion::insert(ProfileType type, QString label, QString url, ExtendType extendType,
                                            qint64 autoUpdateDurationMillis, bool autoUpdate,
                                            Shared<OrderedMap<QString, QString>> selectedMap,
                                            Shared<OrderedSet<QString>> unfoldSet)
{
    // Designated initializers must follow the order in which the members are declared, so moving a
    // field in the struct means moving it here too. They also need an aggregate: a constructor
    // added to the struct would break this. Each plain argument turns into a present `Value`
    // through its converting constructor.
    return ProfilesCompanion{
        .type = type,
        .label = std::move(label),
        .url = std::move(url),
        .extendType = extendType,
        .autoUpdateDurationMillis = autoUpdateDurationMillis,
        .autoUpdate = autoUpdate,
        .selectedMap = std::move(selectedMap),
        .unfoldSet = std::move(unfoldSet),
    };
}

ScriptsCompanion ScriptsCompanion::insert(QString label, QDateTime lastUpdateTime)
{
    return ScriptsCompanion{.label = std::move(label), .lastUpdateTime = std::move(lastUpdateTime)};
}

RulesCompanion RulesCompanion::insert(RuleAction ruleAction)
{
    return RulesCompanion{.ruleAction = ruleAction};
}

DisabledRulesCompanion DisabledRulesCompanion::insert(qint64 profileId, qint64 ruleId)
{
    // Both ids have the same type, so the compiler cannot notice swapped arguments at a call.
    return DisabledRulesCompanion{.profileId = profileId, .ruleId = ruleId};
}

ProxyGroupsCompanion ProxyGroupsCompanion::insert(qint64 profileId, QString name, QString type)
{
    return ProxyGroupsCompanion{.profileId = profileId, .name = std::move(name), .type = std::move(type)};
}

IconRecordsCompanion IconRecordsCompanion::insert(QString url, qint64 lastAccessed)
{
    return IconRecordsCompanion{.url = std::move(url), .lastAccessed = lastAccessed};
}

IconSetsCompanion IconSetsCompanion::insert(QString name, QString url, Shared<QList<IconSetIcon>> icons)
{
    return IconSetsCompanion{.name = std::move(name), .url = std::move(url), .icons = std::move(icons)};
}

ClashProvidersCompanion ClashProvidersCompanion::insert(ProviderKind kind, QString label, QString url)
{
    return ClashProvidersCompanion{.kind = kind, .label = std::move(label), .url = std::move(url)};
}

CustomProxiesCompanion CustomProxiesCompanion::insert(Shared<OrderedMap<QString, Json>> definition)
{
    // The definition alone is present; `id`, `order` and `emptyOptions` stay absent.
    return CustomProxiesCompanion{.definition = std::move(definition)};
}

ProxyDialersCompanion ProxyDialersCompanion::insert(qint64 profileId, qint64 proxyId, QString target)
{
    return ProxyDialersCompanion{.profileId = profileId, .proxyId = proxyId, .target = std::move(target)};
}
