/*
 * Shows the enabled services in a paged sheet and yields the service the user taps. The sheet's
 * watch has two stages: apply builds the bar and the rows and returns the services to follow, and
 * a second callback runs for a single service, stores its entries and fills its row. Node
 * registrations are changed later in a microtask, because a watching part may not change cells.
 * Rows are matched by service, and stored entries let a rebuilt row show its state at once. The
 * bar's buttons start a check of all services and open the management page.
 */
#include "app/views/dashboard/service_status_sheet.h"

#include "app/icons/app_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/shell/sheet_page_host.h"
#include "app/actions/service_status_action.h"
#include "app/providers/outbound_ip_cells.h"
#include "app/providers/service_status.h"
#include "app/providers/settings_cells.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/icons/route_glyphs.h"
#include "app/views/dashboard/service_manage_view.h"
#include "app/views/dashboard/service_status_parts.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/feedback/skeleton_text.h"
#include "app/widgets/text/text.h"
#include "app/widgets/popups/tooltip.h"

#include "platform/cells/microtask.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/ui_navigation.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace servicestatussheet {

// The delay over the time of the check, right-aligned, with the full time
// as its tooltip.
class Times final : public ui::View
{
public:
    // The delay and the time are both optional, and a missing one leaves its line out. The texts
    // are made without a parent and are adopted by the layout's widget.
    Times(const ServiceRowTrailing &trailing, QWidget *parent)
        : View(parent)
        , _tooltip(new Tooltip(this))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        const ui::Look &l = look();
        if (trailing.delay) {
            column->addWidget(new TooltipText({.text = *trailing.delay,
                                               .style = l.textTheme()
                                                            .bodyMedium.withWeight(600)
                                                            .withColor(l.color(&colour::ColorScheme::onSurface))
                                                            .withTabularFigures(),
                                               .maxLines = 1}),
                              0, Qt::AlignRight);
        }
        if (trailing.time) {
            column->addWidget(new TooltipText({.text = *trailing.time,
                                               .style = l.textTheme()
                                                            .bodySmall.withColor(l.color(&colour::ColorScheme::outline))
                                                            .withTabularFigures(),
                                               .maxLines = 1}),
                              0, Qt::AlignRight);
        }
        // Without a full time the message is empty.
        _tooltip->setMessage(trailing.tooltip.value_or(QString()));
    }
    [[nodiscard]] QString message() const { return _tooltip->message(); }

private:
    Tooltip *_tooltip;
};

// The trailing column keeps one width whatever the check shows (the
// sample "0000 ms" and the button), so the rows' columns line up and the
// row need not be laid out again when a time arrives.
class RowTrailing final : public ui::View
{
public:
    RowTrailing()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        // The stretch at index 0 pushes the rest to the right. ServiceRow relies on it when it
        // inserts the times at index 1, between the stretch and the button.
        row->addStretch(1);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // This must stay the same style as the delay in Times, or the reserved width no longer
        // fits the text.
        const QFont font = look().textTheme().bodyMedium.withWeight(600).font(look().textScale());
        const int sample = int(std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("0000 ms"))));
        const QSize inner = layout()->sizeHint();
        // Reserves the sample, the spacing of 4 and 48 for the button: a sample of 60 gives 112.
        // Wider contents still win, so a longer delay widens the column instead of being cut.
        return {std::max(inner.width(), sample + 4 + 48), inner.height()};
    }
};

// Shared by the placeholder and the address line, so both are built from the same text style.
[[nodiscard]] ui::TextStyle lineStyle(const ui::Look &look)
{
    return look.textTheme().bodySmall;
}

} // namespace servicestatussheet

// Finishes with the service passed to the pop when a row is tapped. A context that is already gone
// ends it at once without a result.
QCoro::Task<std::optional<ServiceTarget>> showServiceStatusSheet(QPointer<QWidget> context)
{
    if (!context)
        co_return std::nullopt;
    // The sheet's page is built before it joins the window: it is handed
    // the container itself.
    cells::ProviderContainer *cells = &cells::containerOf(context);
    // The builders capture the container's address by value, so the container must outlive the
    // sheet.
    SheetBuilder builder = [cells](QWidget *parent) -> QWidget * {
        cells::provideContainer(parent, *cells);
        return new NestedPagedSheet(parent, [cells](QWidget *, ScrollController *) {
            return SheetPageHost::make(*cells, [](QWidget *host) { return makeScreen<ServiceStatusSheet>(host); });
        });
    };
    SheetProps props;
    props.backgroundColor = Qt::transparent;
    props.detents = {0.5625, 0.9};
    co_return co_await showSheet<ServiceTarget>(context, std::move(builder), props);
}

ServiceRow::ServiceRow(ServiceTarget target, Intents intents, QWidget *parent)
    : View(parent)
    , _target(target)
    , _intents(std::move(intents))
{
    _badge = new ServiceBadge({.target = target, .size = 40, .radius = 12});
    _title = new ServiceTitle(label(target), nullptr);
    _subtitleBox = new QWidget;
    auto *subtitleRow = new QHBoxLayout(_subtitleBox);
    subtitleRow->setContentsMargins(0, 0, 0, 0);
    _trailing = new servicestatussheet::RowTrailing;
    // The cast holds because RowTrailing installs a QHBoxLayout in its constructor.
    auto *trailingRow = static_cast<QHBoxLayout *>(_trailing->layout());
    _check = new Button(ButtonKind::icon);
    _check->setIcon(dashboardglyphs::restart());
    _check->setTooltip(currentAppLocalizations().serviceCheck());
    trailingRow->addWidget(_check);
    // The list item gets the pieces that stay for the row's whole life; present() later changes
    // only what is inside them. The tap callback may capture the row because the item is the row's
    // child.
    _item = new DecorationListItem({.title = _title,
                                    .subtitle = _subtitleBox,
                                    .leading = _badge,
                                    .trailing = _trailing,
                                    .padding = QMarginsF(16, 0, 16, 0),
                                    .onTap = [this] { tap(); }},
                                   this);
}

QString ServiceRow::trailingTooltip() const
{
    // The cast gives null when no times are shown, and the tooltip is then empty.
    const auto *times = dynamic_cast<const servicestatussheet::Times *>(_times);
    return times ? times->message() : QString();
}

void ServiceRow::setCurrent(bool current)
{
    _current = current;
    _item->setSelected(current);
}

void ServiceRow::tap()
{
    // An intent may be left unset, in which case the tap does nothing.
    if (_intents.tapped)
        _intents.tapped();
}

void ServiceRow::check()
{
    if (_intents.check)
        _intents.check();
}

// Keeps a copy of the entries, so that lookChanged can present them again without a new delivery.
void ServiceRow::setContent(const ServiceEntries &entries)
{
    _entries = entries;
    present();
}

void ServiceRow::lookChanged()
{
    // A look may arrive before the first entries, and present() reads them without checking.
    if (_entries)
        present();
}

// Brings the row in line with the stored entries, which must be set. The badge, the title, the
// list item and the check button are kept, while the pill, the subtitle and the times are made
// anew, so pointers to those must not be held across a call.
void ServiceRow::present()
{
    const ProbeEntry<ServiceCheck> &entry = _entries->check;
    const ProbeEntry<IpInfo> &ipEntry = _entries->ip;
    const ui::Look &l = look();
    // The sheet shows failures at once: no hold here.
    const bool loading = entry.phase == ProbePhase::probing;
    const ServiceStatusLabel status = _statusOf(entry.value, entry.phase);
    // The ring has three cases: a neutral outline while probing, the tone's colour once there is a
    // value or a failure, and none otherwise. Without a ring the badge draws neither a dot nor the
    // cut for it, so an idle service with no result shows a whole tile.
    std::optional<QColor> ring;
    if (loading)
        ring = l.color(&colour::ColorScheme::outlineVariant);
    else if (entry.value || entry.phase == ProbePhase::failed)
        ring = statusToneColor(l, status.tone);
    // The badge compares contents, so sending the same one again costs no repaint.
    _badge->setContent({.target = _target, .size = 40, .radius = 12, .ring = ring, .active = true});
    // The title takes over the new pill and deletes the previous one.
    _title->setTrailing(new StatusPill(status));

    // Deleting a widget also takes it out of its layout. Both branches below assign a new
    // subtitle, so the pointer need not be cleared here.
    delete _subtitle;
    if (loading) {
        _subtitle = new SkeletonText({.width = 96, .style = servicestatussheet::lineStyle(l)}, _subtitleBox);
    } else {
        const std::optional<QString> node = entry.value ? entry.value->node() : std::nullopt;
        const std::optional<QString> region = entry.value ? entry.value->region : std::nullopt;
        OutboundIpLineContent line = outboundIpLineOf(ipEntry.value, region, ipLoadingOf(node, ipEntry, false), node);
        // The text for the address comes from the entries and is filled in only when the line has
        // an address to show.
        if (line.ip)
            line.ipText = _entries->ipText;
        _subtitle = new OutboundIpLine(std::move(line), servicestatussheet::lineStyle(l), _subtitleBox);
    }
    _subtitleBox->layout()->addWidget(_subtitle);

    delete _times;
    // Unlike the subtitle, the times may not be made again, so the pointer must be cleared for
    // trailingTooltip() and the next delete.
    _times = nullptr;
    const ServiceRowTrailing trailing = serviceRowTrailingOf(entry.value);
    if (!trailing.isEmpty()) {
        _times = new servicestatussheet::Times(trailing, _trailing);
        // Index 1 lies after the stretch and before the check button, which stays at the right
        // edge.
        static_cast<QHBoxLayout *>(_trailing->layout())->insertWidget(1, _times);
        _times->show();
    }
    // While a probe is running the button has no handler, so it cannot start a second check; the
    // handler comes back with the next presentation that is not probing.
    if (loading)
        _check->setOnPressed({});
    else
        _check->setOnPressed([this] { check(); });
    updateGeometry();
}

QSize ServiceRow::sizeHint() const
{
    return _item->sizeHint();
}

// The item fills the whole row, so its height for a width is the row's own.
int ServiceRow::heightForWidth(int width) const
{
    return _item->heightForWidth(width);
}

void ServiceRow::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _item->setGeometry(rect());
}

ServiceStatusSheet::ServiceStatusSheet(QWidget *parent)
    : Screen(parent)
    , _body(new QWidget)
    , _column(new QVBoxLayout(_body))
{
    _column->setSpacing(0);
    auto *scroll = new ScrollView(nullptr, nullptr, std::make_shared<ui::AlwaysScrollableScrollPhysics>());
    scroll->setWidget(_body);
    _frame = new CommonScaffold(this, scroll, {.titleOf = [] { return currentAppLocalizations().serviceStatus(); }});
    _column->setContentsMargins(16, int(ui::contentTopPadding(_body)), 16, 16);
    // The first callback returns the services to follow and the second runs for one of them.
    // Entries are stored even when there is no row for the service, so that apply can hand them to
    // a row made later.
    watch().keyed<ServiceTarget>([this](cells::Ref &ref) { return apply(serviceListContent(ref)); },
                                 [this](const ServiceTarget &target, cells::Ref &ref) {
                                     const ServiceEntries entries = serviceEntriesOf(ref, target);
                                     _entries[target] = entries;
                                     if (ServiceRow *row = rowOf(target))
                                         row->setContent(entries);
                                     // Registering changes a cell, which a watching part may not do.
                                     cells::queueMicrotask(this, [this, target, node = entries.node()] {
                                         // The node was captured by value and the rows may have
                                         // changed before this runs; showNode therefore looks the
                                         // row up again.
                                         showNode(target, node);
                                     });
                                 });
}

// The rows' registrations end before the rows and the watch go.
ServiceStatusSheet::~ServiceStatusSheet() = default;

// Gives null for a service without a row, which callers have to check.
ServiceRow *ServiceStatusSheet::rowOf(ServiceTarget target) const
{
    for (ServiceRow *row : _rows)
        if (row->target() == target)
            return row;
    return nullptr;
}

void ServiceStatusSheet::showNode(ServiceTarget target, const std::optional<QString> &node)
{
    // A queued call can arrive after its service was disabled. Erasing the entry destroys the
    // watch, which releases its node; going on would register a node for a row that no longer
    // exists.
    if (!rowOf(target)) {
        _nodes.erase(target);
        return;
    }
    // The lookup inserts an empty pointer for a new service and the next step fills it at once.
    // shownNodeOf relies on this, as it follows the pointer without a check.
    std::unique_ptr<NodeAddressWatch> &watch = _nodes[target];
    if (!watch)
        watch = std::make_unique<NodeAddressWatch>(container());
    watch->_showNode(node);
}

std::optional<QString> ServiceStatusSheet::shownNodeOf(ServiceTarget target) const
{
    const auto it = _nodes.find(target);
    // The result is empty both for a service without a registration and for one whose registration
    // holds no node.
    return it == _nodes.end() ? std::nullopt : it->second->shownNode();
}

void ServiceStatusSheet::checkAll()
{
    action(serviceStatusActionProvider)->checkAllServices();
}

void ServiceStatusSheet::openManage()
{
    // The page is built later, so the builder captures the container's address. The result of the
    // pushed route is not used here.
    cells::ProviderContainer *cells = &container();
    (void)ui::navigatorOf(this).push<bool>(std::make_unique<PagedSheetRoute>([cells](QWidget *, ScrollController *) {
        return SheetPageHost::make(*cells, [](QWidget *host) { return makeScreen<ServiceManageView>(host); });
    }));
}

// Brings the bar, the rows and the selection up to date and returns the services whose entries are
// to be followed. The bar and the rows are rebuilt only when their own input changes, so a new
// current service alone just moves the selection.
std::vector<ServiceTarget> ServiceStatusSheet::apply(const ServiceListContent &content)
{
    const QList<ServiceTarget> &enabled = content.enabled;
    const std::optional<ServiceTarget> current = content.current;
    const bool checking = content.checking;
    // The bar depends on the checking state for its loading mark, so it is set again only when
    // that state flips, and once at the start.
    if (!_built || checking != _checking) {
        const AppLocalizations &texts = currentAppLocalizations();
        _frame->setContent(
            {.titleOf = [] { return currentAppLocalizations().serviceStatus(); },
             .barActions = {IconButtonData{.glyph = AppGlyphs::lightning(),
                                           .onPressed = Callback<void()>([this] { checkAll(); }),
                                           .tooltip = texts.serviceCheckAll(),
                                           .isLoading = checking},
                            IconButtonData{.glyph = routeglyphs::serviceSliders(),
                                           .onPressed = Callback<void()>([this] { openManage(); }),
                                           .tooltip = texts.serviceManage()}}});
    }
    _checking = checking;
    // The lists are compared in order, so moving a service also rebuilds the rows.
    if (!_built || enabled != _enabled) {
        _enabled = enabled;
        // takeAt hands over the layout item but leaves its widget alive, so both are deleted. The
        // stretch at the end has no widget, and deleting null does nothing.
        while (QLayoutItem *item = _column->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // The old rows must leave the list before rowOf searches it again.
        _rows.clear();
        QList<QWidget *> rows;
        for (ServiceTarget target : enabled) {
            // Tapping closes the sheet with this service as its result, while the check button
            // starts a check and leaves the sheet open.
            auto *row = new ServiceRow(target,
                                       {.tapped = [this, target] { ui::safeNestedPop(this, target); },
                                        .check = [this, target] {
                                            action(serviceStatusActionProvider)->checkService(target);
                                        }},
                                       _body);
            // A row made again for a service already followed shows its
            // entries at once; a new service's part fills its row.
            if (const auto it = _entries.find(target); it != _entries.end())
                row->setContent(it->second);
            _rows.append(row);
            rows.append(row);
        }
        _column->addWidget(generateSectionV3(rows));
        _column->addStretch(1);
        // Drops what belongs to services no longer enabled; erase returns the next position, so
        // the walk goes on correctly. Going from A, B to B, C releases A's node and forgets its
        // entries, keeps B's, and leaves C to be filled by its own callback. A service enabled
        // again later therefore does not start with old entries.
        for (auto it = _nodes.begin(); it != _nodes.end();)
            it = enabled.contains(it->first) ? std::next(it) : _nodes.erase(it);
        for (auto it = _entries.begin(); it != _entries.end();)
            it = enabled.contains(it->first) ? std::next(it) : _entries.erase(it);
    }
    // Set only after both blocks, so the first call runs them even if the content equals the
    // initial members, such as an empty list with no check running.
    _built = true;
    _current = current;
    // Runs on every call, because new rows start without a selection. Without a current service no
    // row is selected.
    for (ServiceRow *row : _rows)
        row->setCurrent(current && row->target() == *current);
    return {enabled.begin(), enabled.end()};
}

QSize ServiceStatusSheet::sizeHint() const
{
    return _frame->sizeHint();
}

void ServiceStatusSheet::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The frame is placed by hand and has to follow the size of the screen.
    _frame->setGeometry(rect());
}
