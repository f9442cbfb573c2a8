#pragma once

// The details of one connection record: three titled sections of label and
// value rows (empty values left out, every value copied on a click), the
// proxies section ending with the proxy chain as chips from its last
// element to its first, wrapped and aligned to the end.

#include "app/widgets/lists/tracker_info_content.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QString>

class ScrollController;
class ScrollView;
class QVBoxLayout;

// The chain as chips with arrows between them, wrapped, each run aligned
// to the end.
class TrackerChainView final : public ui::View
{
public:
    explicit TrackerChainView(QList<QString> chain, QWidget *parent = nullptr);

    [[nodiscard]] const QList<QString> &chain() const { return _chain; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    // Where the chips and the arrows go at `width`, in order.
    [[nodiscard]] std::vector<QRectF> piecesAt(double width, QSizeF *extent = nullptr) const;

protected:
    void lookChanged() override { updateGeometry(); }
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QString> _chain;
};

class TrackerInfoDetailView final : public ui::View
{
public:
    // `controller`: the sheet's, when the view is a sheet page.
    TrackerInfoDetailView(TrackerDetailContent content, ScrollController *controller, QWidget *parent = nullptr);

    [[nodiscard]] const TrackerDetailContent &content() const { return _content; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TrackerDetailContent _content;
    ScrollView *_scroll;
    QVBoxLayout *_column;
};

// Opens the record's details in a sheet (a page of the sheet when
// `context` is in one), in a frame titled `title`.
void openTrackerInfoDetail(QWidget *context, const TrackerInfoPtr &info, const QString &title);
