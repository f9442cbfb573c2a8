#include "app/views/dashboard/quick_switches.h"

#include "app/l10n/l10n.h"
#include "app/providers/action/settings_action.h"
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
    return kind == QuickSwitchKind::tun ? currentAppLocalizations().tun() : currentAppLocalizations().systemProxy();
}

[[nodiscard]] const Glyph &glyphOf(QuickSwitchKind kind)
{
    return kind == QuickSwitchKind::tun ? dashboardglyphs::shield() : dashboardglyphs::crossingArrows();
}

[[nodiscard]] bool valueOf(QuickSwitchKind kind, cells::Ref &ref)
{
    return kind == QuickSwitchKind::tun ? tunEnabled(ref) : systemProxyEnabled(ref);
}

void write(Screen &page, QuickSwitchKind kind, bool value)
{
    const auto settings = page.action(settingsActionProvider);
    if (kind == QuickSwitchKind::tun)
        settings->setTunEnabled(value);
    else
        settings->setSystemProxyEnabled(value);
}

// The one switch row of a sheet whose sections have not landed.
class SwitchRow final : public ui::View
{
public:
    SwitchRow(QuickSwitchKind kind, std::function<void(bool)> onToggle, QWidget *parent)
        : View(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto *title = new TooltipText({.text = titleOf(kind), .maxLines = 1, .overflow = TextOverflow::ellipsis});
        _item = ListItem::toggle(title, false, std::move(onToggle));
        column->addWidget(_item);
    }

    void setValue(bool value) { _item->setValue(value); }

private:
    ListItem *_item;
};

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

std::map<QuickSwitchKind, NetworkSheetSectionsBuilder> &networkSheetSections()
{
    static std::map<QuickSwitchKind, NetworkSheetSectionsBuilder> sections;
    return sections;
}

QuickSwitchCard::QuickSwitchCard(QuickSwitchKind kind, QWidget *parent)
    : DashboardCard([kind] { return quickswitches::titleOf(kind); }, quickswitches::glyphOf(kind), 1, parent)
    , _kind(kind)
    , _row(new quickswitches::Row([this] { layOutRow(); }))
    , _status(new TooltipText(_row))
    , _switch(new CommonSwitch(
          false,
          [this](bool value) {
              if (onToggle)
                  onToggle(value);
          },
          _row))
{
    frame()->setOnPressed([this] { press(); });
    frame()->setRowHeight(40);
    frame()->setContent(_row, DashboardCardFrame::Placement::bottomRow);
}

void QuickSwitchCard::press()
{
    if (onOpen)
        onOpen();
}

void openNetworkSheet(QWidget *context, QuickSwitchKind kind)
{
    cells::spawn(quickswitches::showNetworkSheet(context, kind), QStringLiteral("network sheet"));
}

void QuickSwitchCard::setContent(bool value)
{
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
    layOutRow();
}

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
    const int textWidth = std::max(0, w - switchSize.width() - 8);
    const int textHeight = _status->heightForWidth(textWidth);
    _status->setGeometry(0, (h - textHeight) / 2, textWidth, textHeight);
}

NetworkSheet::NetworkSheet(QuickSwitchKind kind, QWidget *parent)
    : Screen(parent)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);
    auto *scroll = new ScrollView;
    scroll->setWidget(body);
    _frame = new CommonScaffold(this, scroll, {.title = quickswitches::titleOf(kind)});
    // The sections are made in the tree: screens among them find their
    // container from their constructors.
    const auto &registry = networkSheetSections();
    if (const auto it = registry.find(kind); it != registry.end() && it->second) {
        _sections = it->second(body);
    } else {
        auto *row = new quickswitches::SwitchRow(
            kind, [this, kind](bool value) { quickswitches::write(*this, kind, value); }, body);
        _sections = {row};
        watch().part([row, kind](cells::Ref &ref) { row->setValue(quickswitches::valueOf(kind, ref)); });
    }
    for (QWidget *section : _sections)
        column->addWidget(section);
    column->addStretch(1);
    column->setContentsMargins(16, int(ui::contentTopPadding(body)), 16, 16);
}

QSize NetworkSheet::sizeHint() const
{
    return _frame->sizeHint();
}

void NetworkSheet::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _frame->setGeometry(rect());
}

namespace quickswitches {

[[nodiscard]] DashboardCardBinding cardOf(QuickSwitchKind kind, Screen &page, QWidget *parent)
{
    QuickSwitchCard *card = kind == QuickSwitchKind::tun ? static_cast<QuickSwitchCard *>(new TUNButton(parent))
                                                         : new SystemProxyButton(parent);
    QPointer<Screen> owner(&page);
    card->onToggle = [owner, kind](bool value) {
        if (owner)
            write(*owner, kind, value);
    };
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
