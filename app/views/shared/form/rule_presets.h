#pragma once

// Ready-made bundles of global rules, offered by "Quick actions": each
// preset is a fixed list of rule lines in the core's line form.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct Rule;
class AppLocalizations;

enum class RulePreset {
    blockQuic,
    blockStun,
    blockDot,
    blockLoopback,
    lanDirect,
    systemServicesDirect,
    bittorrentDirect,
};

// Every preset in declared order, the order they are shown and added in.
[[nodiscard]] const QList<RulePreset> &rulePresets();
[[nodiscard]] const QStringList &rulePresetLines(RulePreset preset);
[[nodiscard]] QString label(RulePreset preset, const AppLocalizations &texts);

// The rules of the chosen presets, in declared order whatever order they
// were chosen in, each parsed with a fresh id.
[[nodiscard]] QList<Rule> rulePresetRules(const QSet<RulePreset> &chosen);
