#pragma once

// A card that opens into a full page and closes back into its place.
//
// The card's open action pushes an OpenContainerRoute: the page starts as
// the card's rectangle and shape, grows to fill the navigator while the page
// fades in over the card, and on close shrinks back into the card's current
// place. The card stays in its place, hidden behind an empty placeholder of
// its size, so it keeps its state and nothing around it moves; the
// transition paints a snapshot of it, scaled to the growing rectangle, and
// a snapshot of the page, under a clip to the shrinking outline. At rest
// only the live page shows.
//
//   auto *card = new ui::OpenContainer(
//       [](std::function<void()> open) { return new FontCard(std::move(open)); },
//       [](ui::OpenContainer::Close close) { return new FontPage(std::move(close)); },
//       {.closedShape = ui::BorderRadius{20, 20, 20, 20}, .onClosed = [](const std::any &font) { ... }});

#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/route/deferred_push.h"
#include "platform/ui/route/drag_back.h"
#include "platform/ui/route/route.h"
#include "platform/ui/controls/view.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;

namespace ui {

class OpenContainerRoute;

// cubic-bezier(0.4, 0, 0.2, 1), the standard easing of the transform.
[[nodiscard]] const Curve &openContainerCurve();

struct OpenContainerOptions
{
    // The container's colour as it starts to open; none: the look's surface.
    std::optional<QColor> closedColor;
    // The card's outline; none: a plain rectangle.
    std::optional<BorderRadius> closedShape;
    // Called with the page's result once the route has been popped.
    std::function<void(const std::any &result)> onClosed;
    std::chrono::milliseconds duration{300};
};

class OpenContainer final : public View
{
public:
    using Open = std::function<void()>;
    using Close = std::function<void(std::any result)>;
    // Builds the card, which wires `open` to its own tap.
    using ClosedBuilder = std::function<QWidget *(Open open)>;
    // Builds the page, which calls `close` to go back with a result.
    using OpenBuilder = std::function<QWidget *(Close close)>;

    OpenContainer(ClosedBuilder closed, OpenBuilder open, OpenContainerOptions options = {},
                  QWidget *parent = nullptr);
    ~OpenContainer() override;

    // Pushes the page on the nearest navigator.
    void openContainer();

    [[nodiscard]] QWidget *card() const { return _card; }
    // The route while the page is open (or opening, or closing).
    [[nodiscard]] OpenContainerRoute *route() const;
    // Whether the card itself shows in its place (not the placeholder).
    [[nodiscard]] bool showsCard() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

private:
    friend class OpenContainerRoute;

    // With a size: an empty box of that size in place of the card.
    void setPlaceholderSize(std::optional<QSize> size);
    // Hidden: the card keeps its place and state, unpainted and untouched.
    void setCardVisible(bool visible);
    [[nodiscard]] bool isReset() const { return !_placeholderSize && _cardVisible; }
    void updateStack();

    OpenBuilder _open;
    OpenContainerOptions _options;
    QPointer<QWidget> _card;
    QWidget *_placeholder;
    QStackedLayout *_stack;
    std::optional<QSize> _placeholderSize;
    bool _cardVisible = true;
    QPointer<OpenContainerRoute> _route;
};

class OpenContainerRoute final : public DragBack<DeferredPush<Route>>
{
public:
    OpenContainerRoute(OpenContainer *container, OpenContainer::OpenBuilder open, OpenContainerOptions options);
    ~OpenContainerRoute() override;

    [[nodiscard]] std::chrono::milliseconds transitionDuration() const override { return _options.duration; }

    // Pops the route with `result` while it is the current one.
    void closeContainer(std::any result = {});

    // The card's rectangle in the navigator, as last measured.
    [[nodiscard]] std::optional<QRectF> closedRect() const { return _closedRect; }
    // The card's snapshot is painted by the route (the placeholder holds
    // its place).
    [[nodiscard]] bool closedHosted() const { return _closedHosted; }
    // The eased value: the curve on the way in, and on a way back that
    // turned an opening round; the curve turned half round on a close.
    [[nodiscard]] double progress() const;
    // How far the page has faded in.
    [[nodiscard]] double fade() const;
    [[nodiscard]] bool closing() const;
    [[nodiscard]] bool transitionWasInterrupted() const;
    // Open and at rest, or moved by a drag back: painted as a plain page.
    [[nodiscard]] bool settled() const;
    // The container's rectangle in `box` now; none when settled.
    [[nodiscard]] std::optional<QRectF> currentRect(const QRectF &box) const;
    // The corners now; none for a card without a shape.
    [[nodiscard]] std::optional<BorderRadius> currentRadius() const;

protected:
    QWidget *buildPage() override;
    void install() override;
    void didPush() override;
    bool didPop(const std::any &result) override;
    void dispose() override;
    void didStartDragBack() override;
    void didMove() override;
    void paintTransition(QPainter &painter, const RouteFrame &frame) const override;
    [[nodiscard]] TransitionHit hitTestTransition(const QPointF &position) const override;

private:
    void takeMeasurements(bool afterFrame);
    void measure();
    void returnClosedChild();
    void statusMoved(AnimationStatus status);
    [[nodiscard]] QPainterPath outline(const QRectF &rect) const;

    QPointer<OpenContainer> _container;
    OpenContainer::OpenBuilder _open;
    OpenContainerOptions _options;
    std::unique_ptr<CurvedAnimation> _eased;
    std::optional<QRectF> _closedRect;
    bool _closedHosted = false;
    QPixmap _cardSnapshot;
    AnimationStatus _lastStatus = AnimationStatus::dismissed;
    AnimationStatus _currentStatus = AnimationStatus::dismissed;
    QPointer<QWidget> _openPage;
};

} // namespace ui
