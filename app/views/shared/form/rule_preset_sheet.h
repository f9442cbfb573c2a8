#pragma once

// "Quick actions": the ready-made bundles of rules, one row each with its
// glyph, label and rule lines. Rows are chosen and unchosen by a tap; the
// check in the app bar (only while something is chosen) closes the sheet
// and answers the chosen bundles' rules, parsed in declared order with
// fresh ids.
//
//   const QList<Rule> rules = co_await RulePresetSheet::show(this);   // empty when dismissed

#include "app/views/shared/form/rule_presets.h"
#include "app/models/clash_config/rule.h"

#include "platform/ui/controls/view.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>

class CommonScaffold;
class ScrollController;
class DecorationListItem;
class Glyph;

// The glyph shown beside a preset.
[[nodiscard]] const Glyph &rulePresetGlyph(RulePreset preset);

class RulePresetSheet final : public ui::View
{
public:
    explicit RulePresetSheet(std::function<void(const QList<Rule> &)> onConfirm, QWidget *parent = nullptr);
    ~RulePresetSheet() override;

    // Opens the sheet over `context`; the confirmed rules, none when
    // dismissed.
    [[nodiscard]] static QCoro::Task<QList<Rule>> show(QWidget *context);

    [[nodiscard]] const QSet<RulePreset> &chosen() const { return _chosen; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] DecorationListItem *row(RulePreset preset) const;
    // Confirm is offered.
    [[nodiscard]] bool canConfirm() const { return !_chosen.isEmpty(); }

    // The intents.
    void toggle(RulePreset preset);
    void confirm();

protected:
    void lookChanged() override;

private:
    void applyScaffold();
    void showRows();

    std::function<void(const QList<Rule> &)> _onConfirm;
    QSet<RulePreset> _chosen;
    std::unique_ptr<ScrollController> _controller;
    CommonScaffold *_scaffold = nullptr;
    QList<DecorationListItem *> _rows;
    QList<QWidget *> _checks;
    QList<QList<QWidget *>> _lines;
    std::optional<bool> _applied;
};
