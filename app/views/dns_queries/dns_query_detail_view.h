#pragma once

// The details of one DNS query: "Basic info", "Error" (only with an
// error) and "Answers", as sections of detail rows that copy their value
// on a click.

#include "app/models/dns_query.h"
#include "platform/ui/controls/view.h"

class ScrollController;
class ScrollView;
class QVBoxLayout;

class DnsQueryDetailView final : public ui::View
{
public:
    // `controller`: the sheet's, when the view is a sheet page.
    DnsQueryDetailView(const DnsQuery &query, ScrollController *controller, QWidget *parent = nullptr);

    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    ScrollView *_scroll;
    QVBoxLayout *_column;
};

// Opens the query's details in a sheet (a page of the sheet when `context`
// is in one), in a frame titled `title`.
void openDnsQueryDetail(QWidget *context, const DnsQueryPtr &query, const QString &title);
