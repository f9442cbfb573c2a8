/*
 * Builds the detail page of one DNS query and opens it in a sheet. openDnsQueryDetail() spawns the
 * sheet with a builder that creates the view inside a titled frame; the view turns the sections
 * from detailSections() into rows once, in its constructor. The top margin is settled later, when
 * the view is shown.
 */
#include "app/views/dns_queries/dns_query_detail_view.h"

#include "app/l10n/l10n.h"
#include "app/views/dns_queries/dns_queries_content.h"
#include "app/widgets/lists/record_rows.h"
#include "app/widgets/lists/settings_rows.h"
#include "platform/ui/look/look_styles.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "platform/cells/task.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/theme_context.h"
#include "platform/ui/look/ui_layout.h"

#include <QVBoxLayout>

#include <cmath>

namespace dnsdetail {
constexpr int kSidePadding = 16;
constexpr int kBottomPadding = 20;
} // namespace dnsdetail

// The query is read only during construction and no member refers to it, so the page is a snapshot
// and does not follow later changes.
DnsQueryDetailView::DnsQueryDetailView(const DnsQuery &query, ScrollController *controller, QWidget *parent)
    : View(parent)
{
    _scroll = new ScrollView(this, controller);
    auto *body = new QWidget;
    _column = new QVBoxLayout(body);
    // The top margin stays 0 until showEvent() replaces it with the padding that applies where the
    // view is placed.
    _column->setContentsMargins(dnsdetail::kSidePadding, 0, dnsdetail::kSidePadding, dnsdetail::kBottomPadding);
    _column->setSpacing(0);
    for (const DnsDetailSection &section : dnsqueries::detailSections(query, currentAppLocalizations())) {
        QList<QWidget *> rows;
        for (const TrackerDetailField &field : section.fields) {
            // An error row and a row without a value pass their label as the last argument, where
            // a row with a value passes that value.
            if (section.isError)
                // The error is the row's text, from its start, in the error colour.
                rows.append(new DetailRow(new RowText(field.label,
                                                      [](const ui::ThemeContext &theme) {
                                                          return BuildContextExtension::listTitleStyle(theme).withColor(
                                                              ui::toQColor(theme.colorScheme.error));
                                                      }),
                                          field.label));
            else if (field.value.isEmpty())
                rows.append(new DetailRow(field.label, nullptr, field.label));
            else
                rows.append(new DetailRow(field.label, DetailRow::valueText(field.value), field.value));
        }
        // A section without fields gets no heading either.
        if (!rows.isEmpty())
            _column->addWidget(generateSectionV3(rows, section.title));
    }
    // Takes up the spare height, so a short list of sections stays at the top.
    _column->addStretch(1);
    _scroll->setWidget(body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);
}

void DnsQueryDetailView::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    QMargins margins = _column->contentsMargins();
    // The padding is fractional while layout margins are whole pixels, so 55.6 becomes 56.
    // Comparing the rounded number means that showing the view again with the same padding skips
    // the relayout.
    const int top = int(std::lround(ui::contentTopPadding(this)));
    if (margins.top() != top) {
        margins.setTop(top);
        _column->setContentsMargins(margins);
        _scroll->relayout();
    }
}

void openDnsQueryDetail(QWidget *context, const DnsQueryPtr &query, const QString &title)
{
    // The builder below dereferences the query, so a null one must stop here.
    if (!context || !query)
        return;
    // Query and title are captured by value because the builder is handed to a spawned task and
    // can run after this function has returned and its references are gone.
    PagedSheetBuilder builder = [query, title](QWidget *parent, ScrollController *controller) -> QWidget * {
        return new CommonScaffold(parent, new DnsQueryDetailView(*query, controller),
                                  CommonScaffoldContent{.title = title});
    };
    // The sheet runs as its own task: this function returns without waiting, and no result is
    // used.
    cells::spawn(showInSheet<bool>(context, std::move(builder)), QStringLiteral("dns query details"));
}
