#pragma once

// Modal side sheets: the wider layouts' form of a sheet. A full-height panel
// slides in from the right edge over a tinted barrier, 40 % of the window
// wide within 360..560 px. A click on the barrier or a drag of the panel to
// the right closes it; the content may pop the route itself.
//
//   std::optional<QString> picked = co_await showModalSideSheet<QString>(
//       page, [](QWidget *parent) { return new Picker(parent); }, std::nullopt, scrim);
//
// - ModalSideSheetRoute: the modal route (300 ms in, 200 ms out on the
//   standard-decelerate easing; linear while dragged), which casts the cover
//   on the route below it.
// - SideSheetLayout: places the panel by geometry at its share of the
//   area's right edge and reports every new panel size to the route.
// - SideSheet: the flat panel surface around the content.

#include "app/widgets/style/sheet_style.h"
#include "app/widgets/sheets/sheet_navigator.h"
#include "app/widgets/sheets/snap_sheet.h"

#include "platform/ui/route/drag_back.h"
#include "platform/ui/route/modal_route.h"
#include "platform/ui/controls/view.h"

#include <QCoroTask>
#include <QMarginsF>
#include <QSizeF>

#include <functional>
#include <optional>

class ModalSideSheetRoute;

namespace sidesheet {

// The panel's width in a window `windowWidth` wide: clamp(0.4 × W, 360, 560).
[[nodiscard]] double widthFor(double windowWidth);

} // namespace sidesheet

// The panel: the background colour, no shadow, square corners; the content
// fills it and lives as long as the route.
class SideSheet final : public ui::View
{
public:
    using Builder = std::function<QWidget *(QWidget *parent)>;

    SideSheet(QWidget *parent, const Builder &builder, std::optional<QColor> background);

    [[nodiscard]] QWidget *content() const { return _content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Clicks on the panel stay on it: only the barrier closes the sheet.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *_content = nullptr;
    std::optional<QColor> _background;
};

// The route's whole area, holding the panel at (W − width × p, 0), p being
// the eased progress. Presses outside the panel reach the barrier below.
class SideSheetLayout final : public ui::View
{
public:
    SideSheetLayout(ModalSideSheetRoute *route, const SideSheet::Builder &builder, std::optional<QColor> background);

    [[nodiscard]] SideSheet *sheet() const { return _sheet; }
    // The share of the panel shown: the route's value while dragged, else
    // its standard-decelerate easing.
    [[nodiscard]] double progress() const;
    // The panel's width in this area: the window's width for it, never
    // wider than the area.
    [[nodiscard]] double sheetWidth() const;
    void place();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    ModalSideSheetRoute *_route;
    SideSheet *_sheet;
    QSizeF _reported;
};

class ModalSideSheetRoute final : public ui::DragBack<ui::ModalRoute>
{
    Q_OBJECT

public:
    ModalSideSheetRoute(ui::ModalBarrierLabels labels, SideSheet::Builder builder, std::optional<QColor> background,
                        QColor barrierColor, const SheetStyle &st = defaultSheet);
    ~ModalSideSheetRoute() override;

    [[nodiscard]] std::chrono::milliseconds transitionDuration() const override { return _st.sideEntrance; }
    [[nodiscard]] std::chrono::milliseconds reverseTransitionDuration() const override { return _st.sideExit; }

    [[nodiscard]] SideSheetLayout *layout() const { return _layout; }
    [[nodiscard]] SideSheet *sheet() const { return _layout ? _layout->sheet() : nullptr; }
    // What the barrier's accessible area leaves out: the panel's strip.
    [[nodiscard]] QMarginsF barrierClip() const { return _barrierClip; }
    // The name of the panel for assistive tools (empty on macOS).
    [[nodiscard]] QString routeLabel() const;

signals:
    // The panel took a new size (and the barrier its new clip).
    void sheetSizeReported(QSizeF size);

protected:
    QWidget *buildContent() override;
    [[nodiscard]] QWidget *dragBackArea() const override;
    void didChangePrevious(ui::Route *previous) override;
    void dispose() override;

private:
    friend class SideSheetLayout;
    void reportSheetSize(QSizeF size);
    // False when `insets` is the clip already.
    bool didChangeBarrierSemanticsClip(QMarginsF insets);

    const SheetStyle &_st;
    SideSheet::Builder _builder;
    std::optional<QColor> _background;
    QMarginsF _barrierClip;
    QPointer<SideSheetLayout> _layout;
    SheetCoverRouteMixin _cover{this};
};

// Pushes a side sheet on the navigator that holds sheets (`sheetNavigatorOf`)
// and gives the value it is popped with.
template <class T>
QCoro::Task<std::optional<T>> showModalSideSheet(QWidget *context, SideSheet::Builder builder,
                                                 std::optional<QColor> background, QColor barrierColor)
{
    return sheetNavigatorOf(context).push<T>(
        std::make_unique<ModalSideSheetRoute>(modalBarrierLabels(), std::move(builder), background, barrierColor));
}
