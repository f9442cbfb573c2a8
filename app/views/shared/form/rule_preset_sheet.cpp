/*
 * Lists the rule presets as tappable rows and answers the parsed rules of the chosen ones. The
 * constructor builds the widgets once, in rulePresets() order, so rows, checks and rule lines
 * share one index. A tap runs toggle, which changes the chosen set and then refreshes both views
 * of it: showRows for the rows, applyScaffold for the confirm button. confirm passes the rules to
 * the callback, which show wires to pop the sheet with them as its result.
 */
#include "app/views/shared/form/rule_preset_sheet.h"

#include "app/icons/dashboard_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/icons/kit_glyphs.h"
#include "app/icons/route_glyphs.h"
#include "app/icons/tools_glyphs.h"
#include "app/icons/tracker_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/widgets/text/monospace.h"
#include "app/widgets/text/text.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/look/look.h"
#include "platform/ui/route/ui_navigation.h"

#include <QPointer>
#include <QVBoxLayout>

const Glyph &rulePresetGlyph(RulePreset preset)
{
    switch (preset) {
    case RulePreset::blockQuic:
        return trackerglyphs::noEntry();
    case RulePreset::blockStun:
        return dashboardglyphs::signalOff();
    case RulePreset::blockDot:
        return dashboardglyphs::shield();
    case RulePreset::blockLoopback:
        return toolsglyphs::circularArrows();
    case RulePreset::lanDirect:
        return routeglyphs::wifi();
    case RulePreset::systemServicesDirect:
        return toolsglyphs::gear();
    // Handled by the return after the switch, so the function still returns a glyph on each path
    // while the switch names each preset.
    case RulePreset::bittorrentDirect:
        break;
    }
    return dashboardglyphs::crossingArrows();
}

RulePresetSheet::RulePresetSheet(std::function<void(const QList<Rule> &)> onConfirm, QWidget *parent)
    : ui::View(parent)
    , _onConfirm(std::move(onConfirm))
{
    const AppLocalizations &texts = currentAppLocalizations();
    QList<QWidget *> rows;
    // Each pass appends one entry to _lines, _checks and _rows, so an index into any of them is
    // the preset's place in rulePresets(). row and showRows depend on that.
    for (const RulePreset preset : rulePresets()) {
        auto *lines = new ui::VStack(nullptr, {.spacing = 0});
        QList<QWidget *> shown;
        // The line widgets start empty; showRows gives them text and style, so a new look can
        // restyle them without rebuilding the row.
        for (qsizetype j = 0; j < rulePresetLines(preset).size(); ++j)
            shown.append(lines->add(new TooltipText));
        _lines.append(shown);
        auto *check = new GlyphIcon(nullptr, kitglyphs::check(), {.size = 24.0});
        check->setVisible(false);
        _checks.append(check);
        auto *item = new DecorationListItem({.title = new TooltipText({.text = label(preset, texts), .maxLines = 1,
                                                                       .overflow = TextOverflow::ellipsis}),
                                             .subtitle = lines,
                                             .leading = new GlyphIcon(nullptr, rulePresetGlyph(preset)),
                                             .trailing = check,
                                             .onTap = [this, preset] { toggle(preset); }});
        item->setAccessibleName(label(preset, texts));
        _rows.append(item);
        rows.append(item);
    }
    auto *column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 16)});
    column->add(generateSectionV3(rows));
    _controller = sheetScrollController(parent);
    auto *scroll = new ScrollView(nullptr, _controller.get());
    scroll->setWidget(column);
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, scroll), {.title = texts.quickActions()});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scaffold);
    // Both calls come last: showRows indexes the three lists filled above, and applyScaffold
    // writes to _scaffold.
    showRows();
    applyScaffold();
}

RulePresetSheet::~RulePresetSheet() = default;

QCoro::Task<QList<Rule>> RulePresetSheet::show(QWidget *context)
{
    SheetBuilder builder = [](QWidget *parent) -> QWidget * {
        // The callback is needed before the sheet it must pop exists, so it captures a shared
        // holder that is filled right after construction. The QPointer inside turns null when the
        // sheet is destroyed, and a late confirm then pops nothing.
        auto sheet = std::make_shared<QPointer<QWidget>>();
        auto *made = new RulePresetSheet(
            [sheet](const QList<Rule> &rules) {
                if (*sheet)
                    ui::safeNestedPop(*sheet, std::any(rules));
            },
            parent);
        *sheet = made;
        return made;
    };
    // The props in a local: as a defaulted temporary of the awaiting
    // statement they do not compile with GCC 12.
    SheetProps props;
    const std::optional<QList<Rule>> rules =
        co_await showSheet<QList<Rule>>(context, std::move(builder), std::move(props));
    // A sheet closed without a result gives an empty optional, which becomes an empty list for the
    // caller.
    co_return rules.value_or(QList<Rule>());
}

DecorationListItem *RulePresetSheet::row(RulePreset preset) const
{
    // A preset missing from the list gives -1 here and therefore a null row.
    const qsizetype at = rulePresets().indexOf(preset);
    return at < 0 ? nullptr : _rows.at(at);
}

void RulePresetSheet::toggle(RulePreset preset)
{
    // QSet::remove returns true when the value was present, so one call both tests and unchooses;
    // only a preset that was absent gets inserted.
    if (!_chosen.remove(preset))
        _chosen.insert(preset);
    showRows();
    applyScaffold();
}

void RulePresetSheet::confirm()
{
    // The button is absent while nothing is chosen, but confirm is public, so a direct call must
    // not answer with an empty list.
    if (_chosen.isEmpty())
        return;
    const QList<Rule> rules = rulePresetRules(_chosen);
    if (_onConfirm)
        _onConfirm(rules);
}

void RulePresetSheet::lookChanged()
{
    showRows();
}

void RulePresetSheet::showRows()
{
    const ui::Look &l = look();
    ui::TextStyle lineStyle = toJetBrainsMono(l.textTheme().bodySmall);
    lineStyle.color = l.color(&colour::ColorScheme::tertiary);
    for (int i = 0; i < rulePresets().size(); ++i) {
        const RulePreset preset = rulePresets().at(i);
        const QStringList &lines = rulePresetLines(preset);
        for (int j = 0; j < lines.size(); ++j) {
            // The cast relies on the constructor putting nothing but TooltipText widgets into
            // _lines.
            static_cast<TooltipText *>(_lines.at(i).at(j))
                ->setContent({.text = lines.at(j), .style = lineStyle, .maxLines = 1,
                              .overflow = TextOverflow::ellipsis});
        }
        const bool chosen = _chosen.contains(preset);
        _rows.at(i)->setSelected(chosen);
        _checks.at(i)->setVisible(chosen);
    }
}

void RulePresetSheet::applyScaffold()
{
    const bool offer = canConfirm();
    // _applied starts without a value, so the first call goes through. After that the bar is
    // rebuilt just when the offer flips: going from 0 to 1 chosen sets it, from 1 to 2 returns
    // here.
    if (_applied == offer)
        return;
    _applied = offer;
    const AppLocalizations &texts = currentAppLocalizations();
    // The content is built afresh, so leaving barActions empty is what takes the check away again.
    CommonScaffoldContent content{.title = texts.quickActions()};
    if (offer) {
        IconButtonData ok;
        ok.glyph = kitglyphs::check();
        ok.tooltip = texts.confirm();
        ok.onPressed = Callback<void()>([this] { confirm(); });
        content.barActions = {ok};
    }
    _scaffold->setContent(std::move(content));
}
