/*
 * Opens and fills the page that explains the reputation of one address. The opening coroutine
 * wraps the page for the sheet host, and the page then watches the detail of its address. Each
 * changed detail passes through `apply()`, which refreshes the app bar when needed and has
 * `rebuild()` replace the whole column. The buttons and the switch call actions and touch no
 * widget themselves; what they cause comes back through the watched detail.
 */
#include "app/views/dashboard/ip_quality/ip_quality_sheet.h"

#include "app/views/dashboard/ip_quality/ip_quality_text.h"
#include "app/l10n/l10n.h"
#include "app/shell/sheet_page_host.h"
#include "app/actions/outbound_ip_action.h"
#include "app/actions/settings_action.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/lists/record_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/feedback/skeleton_text.h"
#include "app/widgets/text/text.h"

#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/ui_layout.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace ipqualitysheet {

[[nodiscard]] QWidget *skeleton(double width)
{
    return new SkeletonText({.width = width});
}

// Without a colour the text takes the muted onSurfaceVariant, which is also how a level with the
// tone `none` ends up, since `toneColor()` returns nothing for it.
[[nodiscard]] QWidget *coloured(const QString &text, std::optional<QColor> colour, const ui::Look &look)
{
    ui::TextStyle style = look.textTheme().bodyMedium.withColor(
        colour.value_or(look.color(&colour::ColorScheme::onSurfaceVariant)));
    return new TooltipText({.text = text, .style = style, .maxLines = 1, .overflow = TextOverflow::ellipsis});
}

[[nodiscard]] std::optional<QColor> toneColor(IpQualityTone tone, const ui::Look &look)
{
    switch (tone) {
    case IpQualityTone::success:
        return ColorSchemeExtension::success(look.scheme());
    case IpQualityTone::error:
        return look.color(&colour::ColorScheme::error);
    case IpQualityTone::none:
        break;
    }
    return std::nullopt;
}

// The flags as chips in a row, or "None".
[[nodiscard]] QWidget *flagsOf(const QList<QString> &flags, const ui::Look &look)
{
    if (flags.isEmpty())
        return coloured(currentAppLocalizations().none(), std::nullopt, look);
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const QString &flag : flags)
        row->addWidget(new MetaChip(flag));
    return box;
}

} // namespace ipqualitysheet

// Both parameters are taken by value because the coroutine suspends while the page is open, and
// references could dangle by then. A context that is already gone ends the task without opening
// anything.
QCoro::Task<> showIpQualitySheet(QPointer<QWidget> context, QString address)
{
    if (!context)
        co_return;
    // The sheet's pages are built without a parent: the host hands them
    // the container.
    cells::ProviderContainer *cells = &cells::containerOf(context);
    // The builder copies the address and holds a plain pointer to the container, so the container
    // must still exist when the host calls it.
    PagedSheetBuilder builder = [cells, address](QWidget *, ScrollController *) -> QWidget * {
        return SheetPageHost::make(*cells, [address](QWidget *host) { return makeScreen<IpQualitySheet>(address, host); });
    };
    (void)co_await showInSheet<bool>(context, std::move(builder));
}

// `_body` is declared before `_column` in the class, so it is ready when the layout is attached to
// it. Members are initialized in that order, not in the order written here.
IpQualitySheet::IpQualitySheet(QString address, QWidget *parent)
    : Screen(parent)
    , _address(std::move(address))
    , _body(new QWidget)
    , _column(new QVBoxLayout(_body))
{
    _column->setSpacing(16);
    auto *scroll = new ScrollView;
    scroll->setWidget(_body);
    _frame = new CommonScaffold(this, scroll, {.titleOf = [] { return currentAppLocalizations().outboundIp(); }});
    _column->setContentsMargins(16, int(ui::contentTopPadding(_body)), 16, 16);
    // Comes last because `apply()` needs both `_frame` and `_column`.
    watch().part([this](cells::Ref &ref) { apply(ipQualityDetail(ref, _address)); });
}

void IpQualitySheet::retry()
{
    action(outboundIpActionProvider)->retryIpQuality(_address);
}

// The first detail goes through even if it equals a default-made one; without `_built` such a page
// would stay empty.
void IpQualitySheet::apply(IpQualityDetail detail)
{
    if (_built && detail == _detail)
        return;
    // Worked out before `_detail` is overwritten. The app bar depends on the detail through `busy`
    // alone, so a change of, say, the masking leaves the retry button as it is.
    const bool busyChanged = !_built || detail.busy != _detail.busy;
    _detail = std::move(detail);
    _built = true;
    if (busyChanged) {
        const AppLocalizations &texts = currentAppLocalizations();
        _frame->setContent({.title = texts.outboundIp(),
                            .barActions = {IconButtonData{.glyph = dashboardglyphs::restart(),
                                                          .onPressed = Callback<void()>([this] { retry(); }),
                                                          .tooltip = texts.ipQualityRetry(),
                                                          .isLoading = _detail.busy}}});
    }
    rebuild();
}

// Builds the column anew from `_detail`, which must be set before. Pointers to row widgets do not
// survive this call, so none are kept as members.
void IpQualitySheet::rebuild()
{
    using namespace ipqualitysheet;
    // Taking an item out of a layout deletes neither the item nor its widget, so both are deleted
    // here. The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = _column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AppLocalizations &texts = currentAppLocalizations();
    const ui::Look &l = look();
    const IpQualityDetail &d = _detail;
    using Form = IpQualityDetail::Form;

    _column->addWidget(new TooltipText({.text = texts.detectionTip(),
                                        .style = l.textTheme().bodySmall.withColor(
                                            l.color(&colour::ColorScheme::onSurfaceVariant))}));

    // Not tappable here, as a tap would open this same sheet again.
    auto *address = new IpQualityText(_address, std::nullopt, false, _body);
    address->setContent(d.address);
    QList<QWidget *> basic{new DetailRow(texts.ipAddress(), address, _address)};
    // The running form has the same three rows as the answered one, so the placeholders are
    // replaced in position when the answer comes. A failure puts one error text in the type row
    // instead.
    switch (d.form) {
    case Form::failed:
        basic.append(new DetailRow(texts.ipType(),
                                   coloured(texts.ipQualityFailed(), l.color(&colour::ColorScheme::error), l)));
        break;
    case Form::running:
        basic.append(new DetailRow(texts.ipQualityLevel(), skeleton(40)));
        basic.append(new DetailRow(texts.ipType(), skeleton(64)));
        basic.append(new DetailRow(texts.ipFlags(), skeleton(40)));
        break;
    case Form::answered:
        basic.append(new DetailRow(texts.ipQualityLevel(), coloured(d.levelText, toneColor(d.levelTone, l), l)));
        basic.append(new DetailRow(texts.ipType(), DetailRow::valueText(d.typeText)));
        basic.append(new DetailRow(texts.ipFlags(), flagsOf(d.flags, l)));
        break;
    }
    _column->addWidget(generateSectionV3(basic, texts.basicInfo()));

    if (d.form == Form::answered) {
        const QString none = QStringLiteral("—");
        // The dash stands for a missing value, so it gives no copy text: "AS64500" is passed on,
        // "—" becomes nullopt.
        const auto copyOf = [&none](const QString &text) {
            return text == none ? std::nullopt : std::optional<QString>(text);
        };
        _column->addWidget(generateSectionV3(
            {new DetailRow(texts.ipOrganization(), DetailRow::valueText(d.organization), copyOf(d.organization)),
             new DetailRow(texts.ipAsn(), DetailRow::valueText(d.asn), copyOf(d.asn)),
             new DetailRow(texts.ipQualitySource(), DetailRow::valueText(d.source))},
            texts.network()));
    } else if (d.form == Form::running) {
        _column->addWidget(generateSectionV3({new DetailRow(texts.ipOrganization(), skeleton(120)),
                                              new DetailRow(texts.ipAsn(), skeleton(56)),
                                              new DetailRow(texts.ipQualitySource(), skeleton(72))},
                                             texts.network()));
    }

    // The list is empty when the failure carried no per-source statuses; the section is then left
    // out rather than shown with a title and no rows.
    if (d.form == Form::failed && !d.sources.isEmpty()) {
        QList<QWidget *> rows;
        for (const auto &[source, status] : d.sources)
            rows.append(new DetailRow(source, DetailRow::valueText(status)));
        _column->addWidget(generateSectionV3(rows, texts.ipQualitySources()));
    }

    // The switch shows `hideIp` from the detail. Toggling it writes the setting, which the detail
    // watches, so the masked address and the switch are rebuilt together.
    auto *hide = ListItem::toggle(RowText::title(texts.hideIp()), d.hideIp, [this](bool value) { action(settingsActionProvider)->setHideIp(value); });
    _column->addWidget(generateSectionV3({hide}, texts.other()));
    // Takes the spare height, so that short forms keep their sections at the top.
    _column->addStretch(1);
}

// Calls `rebuild()` directly, because `apply()` would drop a detail that has not changed. Before
// the first detail there is nothing to recolour.
void IpQualitySheet::lookChanged()
{
    // The tip and the coloured values take their colours when built.
    if (_built)
        rebuild();
}

QSize IpQualitySheet::sizeHint() const
{
    return _frame->sizeHint();
}

// No layout manages the frame, so it is stretched over the page by hand.
void IpQualitySheet::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _frame->setGeometry(rect());
}
