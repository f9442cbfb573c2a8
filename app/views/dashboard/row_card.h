#pragma once

// The row card's pieces: a card two grid units high listing rows that fit
// its height whole, an empty state, and the one-line label that shows its
// whole text as a tooltip only when it is cut.
//
// - rowCardSlotsOf: how many rows of a line extent fit a height with a gap
//   of mAp(4), and the slot each row gets; always at least one row, the
//   rows sharing the height exactly.
// - RowCardFrame: heightOf(2), the low surface container inside the grid's
//   radius with a 1 px outline in the highest surface container painted
//   over the content.
// - RowCardEmpty: the illustration (at most 72, left out below 32) over a
//   one-line text in the light body style.
// - OverflowTooltipText: one line cut with an ellipsis; a tooltip only
//   when the text does not fit.
// - rowCardLineExtentOf, rowCardPillInsetOf: one text row of a row card
//   (a body-medium line and mAp(8) above and below), and the inset of its
//   pills from the card's edge.
// - RowCardPane: where a row card's header and body go: the header on top
//   at its height, the body filling the rest, inset by the pill inset on
//   the left, right and bottom and by mAp(8) below the header.
// - RowCardPill: one tappable row, a surface-container shape whose corners
//   follow the card's, its child inset so that its text lines up with the
//   card header.

#include "app/views/dashboard/dashboard_metrics.h"
#include "app/widgets/feedback/empty_illustration.h"
#include "app/widgets/text/text.h"

#include "platform/ui/controls/control.h"
#include "platform/ui/controls/view.h"

#include <functional>

struct RowCardSlots
{
    int count = 1;
    double extent = 0;
    double gap = 0;

    friend bool operator==(const RowCardSlots &, const RowCardSlots &) = default;
};
[[nodiscard]] RowCardSlots rowCardSlotsOf(double height, double lineExtent, double gap);

// The look below the dashboard metrics already carries the card text scale.
[[nodiscard]] double rowCardLineExtentOf(const ui::Look &look);
// min(mAp(8), inset).
[[nodiscard]] double rowCardPillInsetOf(const ui::Look &look, const DashboardMetrics &metrics);

struct RowCardPane
{
    QRect header;
    QRectF body;

    [[nodiscard]] static RowCardPane of(const ui::Look &look, const DashboardMetrics &metrics, QSize size,
                                        int headerHeight);

    friend bool operator==(const RowCardPane &, const RowCardPane &) = default;
};

class RowCardPill final : public ui::Control
{
public:
    RowCardPill(QWidget *child, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_child;
};

class RowCardFrame final : public ui::View
{
public:
    explicit RowCardFrame(QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_child;
    DashboardMetrics _metrics;
};

class RowCardEmpty final : public ui::View
{
public:
    RowCardEmpty(NullStatusIllustration illustration, QString text, QWidget *parent = nullptr);

    // The illustration's side at the present size, 0 when it is left out.
    [[nodiscard]] double illustrationSide() const;
    [[nodiscard]] EmptyIllustration *illustration() const { return _illustration; }
    [[nodiscard]] TooltipText *text() const { return _text; }

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    EmptyIllustration *_illustration;
    TooltipText *_text;
    QString _label;
};

class OverflowTooltipText final : public TooltipText
{
public:
    OverflowTooltipText(QString text, ui::TextStyle style, QWidget *parent = nullptr);
};
