/*
 * Holds the fixed rule lines of the presets and turns a set of chosen presets into parsed rules.
 * rulePresets() sets the one order that both the rows and the resulting rules follow.
 * rulePresetRules walks that order, takes the text from rulePresetLines and parses it line by
 * line.
 */
#include "app/views/shared/form/rule_presets.h"

#include "app/l10n/l10n.h"
#include "app/models/clash_config/rule.h"

const QList<RulePreset> &rulePresets()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference and use positions in it as stable indexes.
    static const QList<RulePreset> all{RulePreset::blockQuic,     RulePreset::blockStun, RulePreset::blockDot,
                                       RulePreset::blockLoopback, RulePreset::lanDirect,
                                       RulePreset::systemServicesDirect, RulePreset::bittorrentDirect};
    return all;
}

const QStringList &rulePresetLines(RulePreset preset)
{
    // AND takes its conditions in nested parentheses and matches when both hold, so TCP traffic to
    // port 443 is left alone.
    static const QStringList blockQuic{QStringLiteral("AND,((NETWORK,UDP),(DST-PORT,443)),REJECT-DROP")};
    static const QStringList blockStun{QStringLiteral("AND,((NETWORK,UDP),(DST-PORT,3478/19302)),REJECT-DROP")};
    static const QStringList blockDot{QStringLiteral("DST-PORT,853,REJECT")};
    // The no-resolve option keeps an IP rule from causing a DNS lookup when the request carries a
    // domain name.
    static const QStringList blockLoopback{
        QStringLiteral("IP-CIDR,127.0.0.0/8,REJECT,no-resolve"), QStringLiteral("IP-CIDR,0.0.0.0/32,REJECT,no-resolve"),
        QStringLiteral("IP-CIDR6,::1/128,REJECT,no-resolve"), QStringLiteral("IP-CIDR6,::/128,REJECT,no-resolve"),
        QStringLiteral("AND,((IN-TYPE,TUN),(DST-PORT,853)),REJECT")};
    static const QStringList lanDirect{QStringLiteral("GEOSITE,private,DIRECT"),
                                       QStringLiteral("GEOIP,LAN,DIRECT,no-resolve")};
    static const QStringList systemServicesDirect{QStringLiteral("GEOSITE,apple,DIRECT"),
                                                  QStringLiteral("GEOSITE,microsoft,DIRECT")};
    // Three lines, not four: the last two literals join into one pattern. It ignores case and is
    // anchored at both ends, with an optional .exe, so "qBittorrent.exe" matches but "myaria2c"
    // does not.
    static const QStringList bittorrentDirect{
        QStringLiteral("GEOSITE,category-public-tracker,DIRECT"), QStringLiteral("GEOSITE,category-pt,DIRECT"),
        QStringLiteral("PROCESS-NAME-REGEX,(?i)^(qbittorrent|transmission.*|deluge.*|aria2c|motrix|utorrent|"
                       "bitcomet)(\\.exe)?$,DIRECT")};
    switch (preset) {
    case RulePreset::blockQuic:
        return blockQuic;
    case RulePreset::blockStun:
        return blockStun;
    case RulePreset::blockDot:
        return blockDot;
    case RulePreset::blockLoopback:
        return blockLoopback;
    case RulePreset::lanDirect:
        return lanDirect;
    case RulePreset::systemServicesDirect:
        return systemServicesDirect;
    case RulePreset::bittorrentDirect:
        break;
    }
    return bittorrentDirect;
}

QString label(RulePreset preset, const AppLocalizations &texts)
{
    switch (preset) {
    case RulePreset::blockQuic:
        return texts.rulePresetBlockQuic();
    case RulePreset::blockStun:
        return texts.rulePresetBlockStun();
    case RulePreset::blockDot:
        return texts.rulePresetBlockDot();
    case RulePreset::blockLoopback:
        return texts.rulePresetBlockLoopback();
    case RulePreset::lanDirect:
        return texts.rulePresetLanDirect();
    case RulePreset::systemServicesDirect:
        return texts.rulePresetSystemServicesDirect();
    case RulePreset::bittorrentDirect:
        break;
    }
    return texts.rulePresetBittorrentDirect();
}

QList<Rule> rulePresetRules(const QSet<RulePreset> &chosen)
{
    QList<Rule> rules;
    // Walks the declared list and not the set, because QSet has no dependable order and rules are
    // matched from the top. Choosing lanDirect and then blockDot still gives the port 853 rule
    // first, followed by the two LAN rules: three in all. An empty set gives an empty list.
    for (const RulePreset preset : rulePresets()) {
        if (!chosen.contains(preset))
            continue;
        for (const QString &line : rulePresetLines(preset))
            rules.append(Rule::parse(line));
    }
    return rules;
}
