#pragma once

// A route that shows its content over the routes below it: not opaque, with
// a barrier under the content whose colour fades in along a curve of the
// route animation. A tap on the barrier calls `dismiss` (a guarded pop
// unless a kind of route does otherwise), Escape is a back request, and the
// focus stays inside the route while it is current. The content animates
// itself as a live widget, so the navigator paints no snapshots for it.
// Sheets, dialogs and popups build on it; their creators pass the barrier's
// localised labels.

#include "platform/ui/controls/view.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/route/route.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace ui {

class ModalRoute;

struct ModalBarrierLabels
{
    // What a tap on the barrier does: the name readers give the barrier.
    QString dismiss;
    // The barrier itself (a designer's word, not read to users).
    QString scrim;
    // The content above it.
    QString dialog;
};

// The page of a modal route: paints the barrier and holds the content.
// Its labels are read again when the look comes in another locale.
class ModalPage final : public View
{
public:
    explicit ModalPage(ModalRoute *route);

    [[nodiscard]] ModalRoute *route() const { return _route; }
    [[nodiscard]] QWidget *content() const { return _content; }
    void setContent(QWidget *content);
    // Moves the focus to the first focusable widget of the content, unless
    // it is inside already.
    void takeFocus();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;

private:
    ModalRoute *_route;
    QWidget *_content = nullptr;
    bool _pressed = false;
};

class ModalRoute : public Route
{
public:
    [[nodiscard]] bool opaque() const override { return false; }
    [[nodiscard]] bool animatesLive() const override { return true; }

    [[nodiscard]] QColor barrierColor() const { return _barrierColor; }
    [[nodiscard]] const ModalBarrierLabels &labels() const { return _labels; }
    // Where every modal route reads its labels again after a language
    // change (the kit installs its catalogue's); none: they stay as given.
    static void setLabelSource(std::function<ModalBarrierLabels()> source);
    [[nodiscard]] static const std::function<ModalBarrierLabels()> &labelSource();
    // A fully transparent colour or an offstage route: nothing fades.
    [[nodiscard]] bool plainBarrier() const;
    // The barrier's colour at the route animation's value now.
    [[nodiscard]] QColor currentBarrierColor() const;

    // A tap on the barrier: by default a back request, which pop guards may
    // refuse.
    virtual void dismiss();

protected:
    ModalRoute(QColor barrierColor, ModalBarrierLabels labels, Curve barrierCurve = curves::cubic(0.25, 0.1, 0.25, 1));

    // Makes the content; the page takes it and sizes it to itself.
    [[nodiscard]] virtual QWidget *buildContent() = 0;
    QWidget *buildPage() final;
    void didPopNext(Route *next) override;
    bool didPop(const std::any &result) override;
    void dispose() override;

private:
    // Gives the keyboard back to the widget that had it when the route
    // opened (with its focus ring when it showed one), unless the focus has
    // gone elsewhere than this route's page meanwhile.
    void giveFocusBack();

    QColor _barrierColor;
    QPointer<QWidget> _focusBefore;
    bool _focusBeforeVisible = false;
    friend class ModalPage;
    ModalBarrierLabels _labels;
    Curve _barrierCurve;
};

} // namespace ui
