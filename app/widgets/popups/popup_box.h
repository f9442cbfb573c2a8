#pragma once

// A target (as a rule a button) that opens a popup growing out of itself.
// The target is handed an open action; opening pushes a modal popup placed
// over the target's end, in the target's own colour, and after the first
// frame takes the target's snapshot and hides the target (keeping its
// place), so the morph draws the snapshot instead. The target shows again
// when the popup has closed.
//
//   new CommonPopupBox(bar, [](QWidget *parent, CommonPopupBox::Open open) {
//       auto *button = new IconButton(parent, moreGlyph());
//       QObject::connect(button, &IconButton::clicked, button, [open] { open({}); });
//       return button;
//   }, [items] { return new CommonPopupMenu(items); });

#include "app/widgets/popups/popup.h"
#include "platform/ui/controls/view.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CommonPopupBox final : public ui::View
{
public:
    // Opens the popup, shifted by `offset` for placement.
    using Open = std::function<void(QPointF offset)>;
    using TargetBuilder = std::function<QWidget *(QWidget *parent, Open open)>;

    CommonPopupBox(QWidget *parent, const TargetBuilder &target, CommonPopupRoute::Builder popup);
    ~CommonPopupBox() override;

    [[nodiscard]] QWidget *target() const { return _target; }
    [[nodiscard]] bool targetHidden() const { return _hidden; }
    // The popup route while one is held.
    [[nodiscard]] CommonPopupRoute *route() const { return _route; }

    void open(QPointF offset = {});
    // The rectangle in the nearest navigator's coordinates (global without
    // one); nothing while the box is not laid out or not shown.
    [[nodiscard]] std::optional<QRectF> sourceRect() const;
    // The fill of the first kit surface below the box, else surface
    // container.
    [[nodiscard]] QColor sourceColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    void captureSource(const std::shared_ptr<PopupSourceImage> &image);
    void setTargetHidden(bool hidden);

    QPointer<QWidget> _target;
    CommonPopupRoute::Builder _popup;
    QPointer<CommonPopupRoute> _route;
    std::weak_ptr<PopupSourceImage> _image;
    bool _hidden = false;
};
