#pragma once

// The pages of the tab view: one live ProxyGroupView for the tab shown, and
// while the pages move (a sideways drag, a horizontal trackpad scroll, a
// tab's run to another page) the pages beside it painted from their groups'
// grid content at their stored offsets, with no widget built for them.
// A release past half the width or a fling settles on the next page, any
// other release settles back; the tab controller's index follows.
//
//   auto *pages = new ProxyTabPages(view);
//   pages->setController(tabs);
//   pages->setContent({.groups = groups, .cardType = type, .layout = layout, .profileId = id});

#include "app/views/shared/proxies/proxy_group_view.h"
#include "platform/ui/controls/view.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <optional>

class TabController;

namespace ui {
class DragRecognizer;
class FrameTicker;
} // namespace ui

struct ProxyTabPagesContent
{
    QList<Group> groups;
    ProxyCardType cardType = ProxyCardType::expand;
    ProxiesLayout layout = ProxiesLayout::standard;
    std::optional<qint64> profileId;

    friend bool operator==(const ProxyTabPagesContent &, const ProxyTabPagesContent &) = default;
};

class ProxyTabPages final : public ui::View
{
public:
    explicit ProxyTabPages(QWidget *parent = nullptr);
    ~ProxyTabPages() override;

    void setContent(ProxyTabPagesContent content);
    [[nodiscard]] const ProxyTabPagesContent &content() const { return _content; }
    // Not owned; null shows no page.
    void setController(TabController *controller);
    [[nodiscard]] TabController *controller() const { return _controller; }

    // The live page of the controller's index.
    [[nodiscard]] ProxyGroupView *page() const { return _page; }
    // The page content of tab `index`.
    [[nodiscard]] std::optional<ProxyGroupViewContent> pageContent(int index) const;
    // The tabs painted beside the live page now, in order.
    [[nodiscard]] QList<int> paintedPages() const;
    [[nodiscard]] bool isDragging() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Presses on a painted page (the live one moved aside) drag too.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void lookChanged() override;

private:
    void showIndex();
    void place();
    void watchCanvas();
    void dragBy(double dx);
    void settle(double velocity);
    // The picture of tab `index` for this move, made on first need.
    const QPixmap &pictureOf(int index);

    ProxyTabPagesContent _content;
    QPointer<TabController> _controller;
    ProxyGroupView *_page;
    QPointer<QWidget> _canvas;
    ui::DragRecognizer *_drag;
    // Where the drag began, in tabs, and how far it has gone in pixels.
    double _dragFrom = 0;
    double _dragged = 0;
    bool _wheeling = false;
    int _wheelSerial = 0;
    bool _cancelling = false;
    // Pictures of the painted pages for this move, by tab.
    QHash<int, QPixmap> _pictures;
};
