#pragma once

// A painted row of tabs, aligned to the start, that scrolls sideways when
// its labels do not fit: one tab per label (emoji set in the emoji family),
// the selected label in primary with an indicator under it that follows the
// pages' position, and no divider line. The inner padding is 16 at the
// start and at the end 16, or 48 while the tabs overflow; then the tabs fade
// out over the 16 px before those 48 px and a More button stands over them.
// A wheel step or a drag scrolls the row; a click on a tab reports it.
//
//   auto *bar = new ScrollableTabBar(page);
//   bar->setContent({.labels = names, .index = tabs->index(), .position = tabs->position()});
//   bar->setOnTab([tabs](int index) { tabs->animateTo(index); });
//   bar->setOnMore([page] { page->showPicker(); });

#include "app/widgets/style/tabs_style.h"
#include "platform/ui/controls/view.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Button;

struct ScrollableTabBarContent
{
    QList<QString> labels;
    int index = 0;
    // The pages' position in tabs; the indicator lies between the two tabs
    // around it.
    double position = 0;
    // The More button's chevron points down in the mobile view, else right.
    bool mobileView = false;

    friend bool operator==(const ScrollableTabBarContent &, const ScrollableTabBarContent &) = default;
};

// The fade over the end of an overflowing row, as fractions of its width:
// opaque up to `solidUntil`, hidden from `hiddenFrom` on. None when the row
// does not overflow or is too narrow to fade.
struct TabsMask
{
    double solidUntil = 0;
    double hiddenFrom = 0;

    friend bool operator==(const TabsMask &, const TabsMask &) = default;
};
[[nodiscard]] std::optional<TabsMask> tabsMask(double width, bool overflow);

class ScrollableTabBar final : public ui::View
{
public:
    explicit ScrollableTabBar(QWidget *parent = nullptr, const TabsStyle &st = defaultTabs);
    ~ScrollableTabBar() override;

    void setContent(ScrollableTabBarContent content);
    [[nodiscard]] const ScrollableTabBarContent &content() const { return _content; }
    void setOnTab(std::function<void(int)> onTab) { _onTab = std::move(onTab); }
    void setOnMore(std::function<void()> onMore) { _onMore = std::move(onMore); }
    // Chooses tab `index` as a click on it does.
    void activateTab(int index);
    // Told when the row starts or stops overflowing.
    void setOnOverflowChanged(std::function<void(bool)> fn) { _onOverflowChanged = std::move(fn); }

    // The labels with both paddings are wider than the row.
    [[nodiscard]] bool overflows() const { return _overflow; }
    [[nodiscard]] double scrollOffset() const { return _offset; }
    [[nodiscard]] double maxScrollExtent() const;
    void scrollTo(double offset);
    // The tab's rectangle in the bar's coordinates, scrolled.
    [[nodiscard]] QRectF tabRect(int index) const;
    [[nodiscard]] int tabAt(QPointF point) const;
    [[nodiscard]] Button *moreButton() const { return _more; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Tab
    {
        std::unique_ptr<QTextLayout> text;
        double start = 0;
        double width = 0;
    };

    void relayout();
    void updateOverflow();
    void revealSelected();
    [[nodiscard]] double contentWidth() const;
    [[nodiscard]] QRectF indicatorRect() const;
    void paintTabs(QPainter &painter) const;

    ScrollableTabBarContent _content;
    std::vector<Tab> _tabs;
    double _labelsWidth = 0;
    double _offset = 0;
    bool _overflow = false;
    const TabsStyle &_st;
    Button *_more;
    std::function<void(int)> _onTab;
    std::function<void()> _onMore;
    std::function<void(bool)> _onOverflowChanged;
    std::optional<QPointF> _pressAt;
    double _pressOffset = 0;
    bool _dragging = false;
};
