/*
 * Builds the quick switch cards and the sheet they open. A flip goes through `onToggle` to the
 * settings action, and the card's own value changes only when the watched setting comes back
 * through setContent. A press goes through `onOpen` to a spawned coroutine that shows a
 * NetworkSheet. The helpers at the top pick title, glyph, value, writer and route by kind, so a
 * new kind has to be added to each of them.
 */
#include "app/views/dashboard/quick_switches.h"

#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/settings_action.h"
#include "app/views/dashboard/card_content.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/text/text.h"

#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/ui_layout.h"

#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace quickswitches {

[[nodiscard]] QString titleOf(QuickSwitchKind kind)
{
    switch (kind) {
    case QuickSwitchKind::tun:
        return currentAppLocalizations().tun();
    case QuickSwitchKind::systemProxy:
        return currentAppLocalizations().systemProxy();
    case QuickSwitchKind::vpn:
        return QStringLiteral("VPN");
    }
    return {};
}

[[nodiscard]] NetworkSheetRoute routeOf(QuickSwitchKind kind)
{
    switch (kind) {
    case QuickSwitchKind::tun:
        return NetworkSheetRoute::tun;
    case QuickSwitchKind::systemProxy:
        return NetworkSheetRoute::systemProxy;
    case QuickSwitchKind::vpn:
        return NetworkSheetRoute::vpn;
    }
    // Reached only by a value outside the enumerators, since each case returns; the function still
    // needs a result there.
    return NetworkSheetRoute::tun;
}

[[nodiscard]] const Glyph &glyphOf(QuickSwitchKind kind)
{
    // The VPN kind shares the crossing arrows with the system proxy.
    return kind == QuickSwitchKind::tun ? dashboardglyphs::shield() : dashboardglyphs::crossingArrows();
}

[[nodiscard]] bool valueOf(QuickSwitchKind kind, cells::Ref &ref)
{
    switch (kind) {
    case QuickSwitchKind::tun:
        return tunEnabled(ref);
    case QuickSwitchKind::systemProxy:
        return systemProxyEnabled(ref);
    case QuickSwitchKind::vpn:
        return vpnEnabled(ref);
    }
    return false;
}

// Changes only the setting and touches no card. The card shows the new state once its binding's
// watcher runs setContent.
void write(Screen &page, QuickSwitchKind kind, bool value)
{
    const auto settings = page.action(settingsActionProvider);
    switch (kind) {
    case QuickSwitchKind::tun:
        settings->setTunEnabled(value);
        return;
    case QuickSwitchKind::systemProxy:
        settings->setSystemProxyEnabled(value);
        return;
    case QuickSwitchKind::vpn:
        settings->setVpnEnabled(value);
        return;
    }
}

// The switch row of the card, laid out whenever the card sizes it.
class Row final : public ui::View
{
public:
    explicit Row(std::function<void()> onResize)
        : _onResize(std::move(onResize))
    {
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        _onResize();
    }

private:
    std::function<void()> _onResize;
};

// Parameters are taken by value because a coroutine keeps its own copies across a suspension,
// where a reference could dangle. The QPointer also turns null if the widget is destroyed.
QCoro::Task<> showNetworkSheet(QPointer<QWidget> context, QuickSwitchKind kind)
{
    // The sheet's page is built before it joins the window: it is handed
    // the container itself.
    cells::ProviderContainer *cells = &cells::containerOf(context);
    SheetBuilder builder = [kind, cells](QWidget *parent) {
        cells::provideContainer(parent, *cells);
        return makeScreen<NetworkSheet>(kind, parent);
    };
    const SheetProps props;
    if (!context)
        co_return;
    (void)co_await showSheet<bool>(context, std::move(builder), props);
}

} // namespace quickswitches

QuickSwitchCard::QuickSwitchCard(QuickSwitchKind kind, QWidget *parent)
    : DashboardCard([kind] { return quickswitches::titleOf(kind); }, quickswitches::glyphOf(kind), 1, parent)
    , _kind(kind)
    , _row(new quickswitches::Row([this] { layOutRow(); }))
    , _status(new TooltipText(_row))
    , _switch(new CommonSwitch(
          false,
          [this](bool value) {
              // `_value` is left as it is here: it holds the last value given to setContent, not
              // the position of the switch.
              if (onToggle)
                  onToggle(value);
          },
          _row))
{
    frame()->setOnPressed([this] { press(); });
    frame()->setRowHeight(40);
    // Resizing the row runs layOutRow, which uses `_status` and `_switch`, so the row is handed to
    // the frame only after both exist.
    frame()->setContent(_row, DashboardCardFrame::Placement::bottomRow);
}

void QuickSwitchCard::press()
{
    if (onOpen)
        onOpen();
}

void openNetworkSheet(QWidget *context, QuickSwitchKind kind)
{
    // A plain press handler cannot await, so the task is spawned and the sheet's result is
    // dropped.
    cells::spawn(quickswitches::showNetworkSheet(context, kind), QStringLiteral("network sheet"));
}

void QuickSwitchCard::setContent(bool value)
{
    // An empty status text means nothing has been shown yet. `_value` starts as false, so without
    // this test a first value of false would count as unchanged and the card would never say
    // "Disabled".
    const bool first = _status->content().text.isEmpty();
    if (value == _value && !first)
        return;
    _value = value;
    _switch->setValue(value);
    const AppLocalizations &texts = currentAppLocalizations();
    const ui::TextStyle style = look()
                                    .textTheme()
                                    .titleSmall.withColor(look().color(&colour::ColorScheme::onSurface))
                                    .adjustSize(-2)
                                    .toLight();
    _status->setContent({.text = value ? texts.enabled() : texts.disabled(),
                         .style = style,
                         .maxLines = 1,
                         .overflow = TextOverflow::ellipsis});
    // "Enabled" and "Disabled" may differ in height, so the status text is placed anew after each
    // change.
    layOutRow();
}

// Empties the status text so that setContent takes its first-time path and rebuilds the style with
// the new look's font and colour. With the text left in place, the unchanged value would return
// early and keep the old colours.
void QuickSwitchCard::lookChanged()
{
    const bool value = _value;
    _status->setContent({});
    setContent(value);
}

void QuickSwitchCard::layOutRow()
{
    // The switch keeps its size at the end; the status text takes what is
    // left and is cut before it reaches the switch.
    const QSize switchSize = _switch->sizeHint();
    const int w = _row->width();
    const int h = _row->height();
    _switch->setGeometry(std::max(0, w - switchSize.width()), (h - switchSize.height()) / 2, switchSize.width(),
                         switchSize.height());
    // With a row 200 wide and a switch 52 wide, the switch starts at 148 and the text gets 140,
    // leaving a gap of 8. In a row 40 wide the switch starts at 0 and the text gets no width.
    const int textWidth = std::max(0, w - switchSize.width() - 8);
    const int textHeight = _status->heightForWidth(textWidth);
    _status->setGeometry(0, (h - textHeight) / 2, textWidth, textHeight);
}

// Nests the pieces from the inside out: a column in `body`, `body` in the scroll view, the scroll
// view in the scaffold. The sections are made with this sheet as their page and `body` as their
// parent, and appear in the order the route table returns them.
NetworkSheet::NetworkSheet(QuickSwitchKind kind, QWidget *parent)
    : Screen(parent)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);
    auto *scroll = new ScrollView;
    scroll->setWidget(body);
    _frame = new CommonScaffold(this, scroll, {.title = quickswitches::titleOf(kind)});
    // The network page's own sections, watched by this sheet.
    _sections = routes::networkSheetSections(quickswitches::routeOf(kind), *this, body);
    for (QWidget *section : _sections)
        column->addWidget(section);
    // Takes up the spare height, so that few sections stay at the top instead of spreading over a
    // tall sheet.
    column->addStretch(1);
    // The cast drops any fraction of the top padding: 64.5 becomes 64.
    column->setContentsMargins(16, int(ui::contentTopPadding(body)), 16, 16);
}

QSize NetworkSheet::sizeHint() const
{
    return _frame->sizeHint();
}

void NetworkSheet::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The scaffold is in no layout of the sheet, so it has to be sized by hand to fill it.
    _frame->setGeometry(rect());
}

namespace quickswitches {

// `kind` must be tun or systemProxy, as both callers pass. Any other value would get a
// SystemProxyButton, whose own kind() then disagrees with the setting that is read and written.
[[nodiscard]] DashboardCardBinding cardOf(QuickSwitchKind kind, Screen &page, QWidget *parent)
{
    // The cast gives both branches a common type; pointers to two sibling classes have none of
    // their own.
    QuickSwitchCard *card = kind == QuickSwitchKind::tun ? static_cast<QuickSwitchCard *>(new TUNButton(parent))
                                                         : new SystemProxyButton(parent);
    // The page may be gone before the card, in which case a flip writes nothing.
    QPointer<Screen> owner(&page);
    card->onToggle = [owner, kind](bool value) {
        if (owner)
            write(*owner, kind, value);
    };
    // The card owns this callback, so the plain pointer cannot outlive it here. The binding's
    // callback below holds the same pointer outside the card and must not run after the card is
    // destroyed.
    card->onOpen = [card, kind] { openNetworkSheet(card, kind); };
    return {card, [card, kind](cells::Ref &ref) { card->setContent(valueOf(kind, ref)); }};
}

} // namespace quickswitches

DashboardCardBinding tunButtonCard(Screen &page, QWidget *parent)
{
    return quickswitches::cardOf(QuickSwitchKind::tun, page, parent);
}

DashboardCardBinding systemProxyButtonCard(Screen &page, QWidget *parent)
{
    return quickswitches::cardOf(QuickSwitchKind::systemProxy, page, parent);
}
