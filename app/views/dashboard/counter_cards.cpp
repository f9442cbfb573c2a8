/*
 * Builds the dashboard's cards for run time, intranet address, connections, requests and DNS
 * queries, and opens the sheets behind the last three. The functions at the end pair a new card
 * with a reader that takes its content from the cells and hands it to setContent(), so the card
 * classes watch no cells themselves. The text cards skip a value they already show, but rebuild
 * their text on a look change because the style is part of it. A press travels through `onOpen` to
 * openCounterSheet(), which spawns the coroutine that shows the page.
 */
#include "app/views/dashboard/counter_cards.h"

#include "app/actions/connections_action.h"
#include "app/l10n/l10n.h"
#include "app/icons/page_glyphs.h"
#include "app/shell/navigation/routes.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/providers/app_state_cells.h"
#include "app/icons/dashboard_glyphs.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/shell/poll_demand.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/text/text.h"

#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/measure.h"

#include <QResizeEvent>

#include <limits>

namespace countercards {

// A small square loading indicator with 2 of padding, at the line's start.
class LineLoading final : public ui::View
{
public:
    explicit LineLoading(QWidget *parent = nullptr)
        : View(parent)
        , _loading(new CommonCircleLoading(this))
    {
    }
    [[nodiscard]] QSize sizeHint() const override { return {40, 20}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        // At the hinted height of 20 the side is 16, with 2 above and below; under a height of 4
        // it stays at 0 instead of going negative.
        const int side = std::max(0, height() - 4);
        _loading->setGeometry(2, 2, side, side);
    }

private:
    CommonCircleLoading *_loading;
};

// Counts and the run time change in place: they take tabular figures.
[[nodiscard]] TooltipTextContent valueContent(const QString &text, const ui::Look &look, bool figures)
{
    return {.text = text,
            .style = dashboardValueStyle(look).withTabularFigures(figures),
            .maxLines = 1,
            .overflow = TextOverflow::ellipsis};
}

QCoro::Task<> openSheet(QPointer<QWidget> context, PageLabel label, bool atEnd)
{
    // The sheet's page is built before it joins the window: it is handed
    // the container itself.
    cells::ProviderContainer *cells = &cells::containerOf(context);
    // The builder outlives this statement, so it captures the label and the container's address by
    // value; the container must live until the sheet is built. It is provided on `parent` before
    // the page is made, so that the page can find it while being constructed.
    SnapSheetBuilder builder = [label, cells](QWidget *parent, ScrollController *controller) -> QWidget * {
        cells::provideContainer(parent, *cells);
        return new NestedPagedSheet(parent, [label, controller](QWidget *p, ScrollController *own) {
            // The nested sheet's own controller is preferred, with the outer sheet's as the
            // fallback. A null page becomes an empty widget, so the nested sheet is handed a
            // widget either way.
            QWidget *page = routes::sheetPage(label, p, own ? own : controller);
            return page ? page : new QWidget(p);
        });
    };
    const std::vector<double> detents{0.5625, 0.9};
    // The list's length is not known here, so the largest double asks for its end.
    const double offset = atEnd ? std::numeric_limits<double>::max() : 0;
    // `context` is a QPointer and reads null once its widget is destroyed; no sheet is opened
    // then.
    if (!context)
        co_return;
    (void)co_await showSnapSheet<bool>(context, std::move(builder), detents, offset);
}

} // namespace countercards

// False means that the label has no sheet page and nothing happens. True means only that the sheet
// was asked for: the coroutine is spawned, not awaited, so the call does not wait for the sheet to
// close.
bool openCounterSheet(QWidget *context, PageLabel label, bool atEnd)
{
    if (!routes::hasSheetPage(label))
        return false;
    cells::spawn(countercards::openSheet(context, label, atEnd), QStringLiteral("counter sheet"));
    return true;
}

RunTimeCard::RunTimeCard(QWidget *parent)
    : DashboardCard([] { return currentAppLocalizations().runTime(); }, dashboardglyphs::runTime(), 1, parent)
    , _text(new TooltipText)
{
    // A press runs an empty handler, as this card has no sheet to open.
    frame()->setOnPressed([] {});
    frame()->setContent(_text, DashboardCardFrame::Placement::valueLine);
}

void RunTimeCard::setContent(QString text)
{
    // The second condition lets the first value through even when it equals the initial `_shown`,
    // since the label is still empty then.
    if (text == _shown && !_text->content().text.isEmpty())
        return;
    _shown = std::move(text);
    _text->setContent(countercards::valueContent(_shown, look(), true));
}

void RunTimeCard::lookChanged()
{
    // Sets the label directly, because setContent() would return early on the unchanged text and
    // keep the old style.
    _text->setContent(countercards::valueContent(_shown, look(), true));
}

IntranetIP::IntranetIP(QWidget *parent)
    : DashboardCard([] { return currentAppLocalizations().intranetIP(); }, dashboardglyphs::monitor(), 1, parent)
    , _box(new FadeBox(nullptr, Qt::AlignLeft | Qt::AlignVCenter))
{
    frame()->setOnPressed([] {});
    frame()->setContent(_box, DashboardCardFrame::Placement::valueLine);
    // Default content has the loading form, and the box has no child yet, so this puts up the
    // indicator although nothing has changed.
    apply({}, false);
}

void IntranetIP::setContent(IntranetIpContent content)
{
    apply(std::move(content), false);
}

void IntranetIP::apply(IntranetIpContent content, bool force)
{
    // Equal content is skipped once a child shows it. `force` gets past this for a look change,
    // where the content is the same but the text needs the new style.
    if (!force && content == _content && _box->child())
        return;
    _content = std::move(content);
    if (_content.form == IntranetIpContent::Form::loading) {
        _box->setChild(new countercards::LineLoading, QStringLiteral("loading"));
        return;
    }
    // The text is ready for both remaining forms, the address or the translated no-network
    // message. An address does not tick like a counter, so it goes without tabular figures.
    auto *text = new TooltipText(countercards::valueContent(_content.text, look(), false));
    _box->setChild(text, _content.form == IntranetIpContent::Form::address ? QStringLiteral("address")
                                                                            : QStringLiteral("none"));
}

void IntranetIP::lookChanged()
{
    if (_box->child())
        apply(_content, true);
}

ConnectionsCard::ConnectionsCard(QWidget *parent)
    : DashboardCard([] { return currentAppLocalizations().liveConnections(); }, pageglyphs::connections(), 1, parent)
    , _text(new TooltipText)
{
    // `onOpen` is looked up at the press, not here, so it can be assigned after construction, as
    // connectionsCard() does.
    frame()->setOnPressed([this] {
        if (onOpen)
            onOpen();
    });
    frame()->setContent(_text, DashboardCardFrame::Placement::valueLine);
    // Shows a zero until the first reading arrives.
    showCount(0);
}

void ConnectionsCard::setContent(ConnectionsCardContent content)
{
    // A missing reading leaves the last number standing: after 12, an empty content still shows
    // 12.
    if (content.count)
        showCount(*content.count);
}

void ConnectionsCard::showCount(qint64 count)
{
    // The check for an empty label lets the constructor's zero through even if `_count` already
    // holds 0.
    if (count == _count && !_text->content().text.isEmpty())
        return;
    _count = count;
    _text->setContent(countercards::valueContent(feedCountText(_count), look(), true));
}

void ConnectionsCard::lookChanged()
{
    _text->setContent(countercards::valueContent(feedCountText(_count), look(), true));
}

RequestsCard::RequestsCard(QWidget *parent)
    : DashboardCard([] { return currentAppLocalizations().recentRequests(); }, pageglyphs::requests(), 1, parent)
    , _feed(new ThrottledFeedCount(this))
{
    frame()->setOnPressed([this] {
        if (onOpen)
            onOpen();
    });
    // The feed widget is itself the value line, so this class keeps no text of its own and needs
    // no restyling here.
    frame()->setContent(_feed, DashboardCardFrame::Placement::valueLine);
}

DnsQueriesCard::DnsQueriesCard(QWidget *parent)
    : DashboardCard([] { return currentAppLocalizations().dnsQueries(); }, pageglyphs::dns(), 1, parent)
    , _feed(new ThrottledFeedCount(this))
{
    frame()->setOnPressed([this] {
        if (onOpen)
            onOpen();
    });
    frame()->setContent(_feed, DashboardCardFrame::Placement::valueLine);
}

DashboardCardBinding runTimeCard(Screen &, QWidget *parent)
{
    auto *card = new RunTimeCard(parent);
    // The reader holds the card by plain pointer, so it must not run after the card is destroyed.
    return {card, [card](cells::Ref &ref) { card->setContent(runTimeText(ref)); }};
}

DashboardCardBinding intranetIpCard(Screen &, QWidget *parent)
{
    auto *card = new IntranetIP(parent);
    return {card, [card](cells::Ref &ref) { card->setContent(intranetIpContent(ref)); }};
}

DashboardCardBinding connectionsCard(Screen &page, QWidget *parent)
{
    auto *card = new ConnectionsCard(parent);
    // connectionsCardContent() only watches the count and, unlike the traffic readers, does not
    // keep its poll going; the demand for it is made here, from the card and its page.
    new PollDemand(card, page, connectionCountPollProvider);
    card->onOpen = [card] { openCounterSheet(card, PageLabel::connections, false); };
    return {card, [card](cells::Ref &ref) { card->setContent(connectionsCardContent(ref)); }};
}

DashboardCardBinding requestsCard(Screen &, QWidget *parent)
{
    auto *card = new RequestsCard(parent);
    // The requests page lists the oldest first, so the sheet opens at the end, where the newest
    // are; the connections sheet opens at the start.
    card->onOpen = [card] { openCounterSheet(card, PageLabel::requests, true); };
    return {card, [card](cells::Ref &ref) { card->setContent(requestCount(ref)); }};
}

DashboardCardBinding dnsQueriesCard(Screen &, QWidget *parent)
{
    auto *card = new DnsQueriesCard(parent);
    card->onOpen = [card] { openCounterSheet(card, PageLabel::dns, true); };
    return {card, [card](cells::Ref &ref) { card->setContent(dnsQueryCount(ref)); }};
}
