/*
 * Lays a barrier and its content over the routes below and keeps the input there. The route builds
 * a ModalPage that fills the navigator, paints the barrier from the route's animation value and
 * sends clicks and Escape back as requests to pop. The widget focused before the page was built is
 * remembered, and it gets the focus back when the route pops or is disposed. While the route is
 * current, the page takes the focus on being shown and again when the route above it pops.
 */
#include "platform/ui/route/modal_route.h"

#include "platform/ui/controls/control.h"
#include "platform/ui/route/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

// One slot serves every modal route; being a local static, it is built at first use, whatever the
// order in which other globals start.
std::function<ModalBarrierLabels()> &labelSourceSlot()
{
    static std::function<ModalBarrierLabels()> source;
    return source;
}

} // namespace

void ModalRoute::setLabelSource(std::function<ModalBarrierLabels()> source)
{
    labelSourceSlot() = std::move(source);
}

const std::function<ModalBarrierLabels()> &ModalRoute::labelSource()
{
    return labelSourceSlot();
}

ModalPage::ModalPage(ModalRoute *route)
    : _route(route)
{
    setFocusPolicy(Qt::NoFocus);
    // Readers meet the dim layer as what a press on it does, not as what it
    // is: a pane named "Dismiss" whose press closes the layer. A content
    // named after the layer is named again with it.
    setAccessibleName(route->labels().dismiss);
    // The first call leaves the labels the route was made with. The exchange stands before the
    // test of the source, so that call is used up even when no source is set.
    onTexts([this, first = true]() mutable {
        const std::function<ModalBarrierLabels()> &source = ModalRoute::labelSource();
        if (std::exchange(first, false) || !source)
            return;
        // Taken before the labels change: only a content still bearing the old default name is
        // renamed, and one with a name of its own keeps it.
        const QString before = _route->_labels.dialog;
        _route->_labels = source();
        setAccessibleName(_route->_labels.dismiss);
        if (_content && _content->accessibleName() == before)
            _content->setAccessibleName(_route->_labels.dialog);
    });
}

void ModalPage::setContent(QWidget *content)
{
    _content = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    if (content->accessibleName().isEmpty())
        content->setAccessibleName(_route->labels().dialog);
}

void ModalPage::takeFocus()
{
    if (!_content || !isVisible())
        return;
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        return;
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // content and passes over widgets outside it.
    for (QWidget *w = _content->nextInFocusChain(); w && w != _content; w = w->nextInFocusChain()) {
        if (_content->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // Nothing to focus: the page holds the focus so that keys stay here.
    setFocusPolicy(Qt::StrongFocus);
    setFocus(Qt::OtherFocusReason);
}

void ModalPage::paintEvent(QPaintEvent *)
{
    if (_route->plainBarrier())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), _route->currentBarrierColor());
}

void ModalPage::resizeEvent(QResizeEvent *)
{
    if (_content)
        _content->setGeometry(rect());
}

void ModalPage::mousePressEvent(QMouseEvent *event)
{
    // The press is accepted whatever the button, so that it does not travel on to the parent
    // widget; only the left button arms a dismissal.
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ModalPage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A dismissal needs press and release of the left button with the release inside the page. Any
    // release disarms it.
    if (!std::exchange(_pressed, false) || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    _route->dismiss();
}

void ModalPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // maybePop acts on the navigator's current route, so without this test a covered page
        // could close the route above it.
        if (_route->isCurrent())
            _route->navigator()->maybePop();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalPage::focusNextPrevChild(bool next)
{
    // The focus chain is circular: walking it from the focused widget finds
    // the next focusable widget of this page, wrapping round at its end.
    QWidget *start = focusWidget();
    if (!start || !isAncestorOf(start))
        start = this;
    QWidget *w = start;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != this && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w != start);
    // True even when nothing took the focus: false would let Tab carry on out of the page.
    return true;
}

void ModalPage::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    if (_route->isCurrent())
        takeFocus();
}

ModalRoute::ModalRoute(QColor barrierColor, ModalBarrierLabels labels, Curve barrierCurve)
    : _barrierColor(barrierColor)
    , _labels(std::move(labels))
    , _barrierCurve(std::move(barrierCurve))
{
}

bool ModalRoute::plainBarrier() const
{
    return _barrierColor.alpha() == 0 || offstage();
}

QColor ModalRoute::currentBarrierColor() const
{
    if (plainBarrier())
        return Qt::transparent;
    // The clamp keeps the curve's input within 0 to 1. For a colour of alpha 0.5, a curve output
    // of 0.4 paints alpha 0.2.
    const double t = animation() ? std::clamp(animation()->value(), 0.0, 1.0) : 1.0;
    QColor color = _barrierColor;
    color.setAlphaF(float(_barrierColor.alphaF() * _barrierCurve(t)));
    return color;
}

void ModalRoute::dismiss()
{
    if (Navigator *nav = navigator(); nav && isCurrent())
        nav->maybePop();
}

QWidget *ModalRoute::buildPage()
{
    // Read before the content is built, since building it may move the focus.
    _focusBefore = QApplication::focusWidget();
    const auto *control = qobject_cast<const Control *>(_focusBefore.data());
    _focusBeforeVisible = control && control->state().focusVisible;
    auto *page = new ModalPage(this);
    page->setContent(buildContent());
    connect(animation(), &Animation::valueChanged, page, [page] { page->update(); });
    connect(this, &Route::offstageChanged, page, [page] { page->update(); });
    return page;
}

bool ModalRoute::didPop(const std::any &result)
{
    const bool popped = Route::didPop(result);
    if (popped)
        giveFocusBack();
    return popped;
}

void ModalRoute::dispose()
{
    // Serves routes that end without didPop, such as replaced ones. After a pop it does nothing,
    // because the remembered widget was already taken. It runs before the base disposes, as it
    // still compares the focus with the page.
    giveFocusBack();
    Route::dispose();
}

void ModalRoute::giveFocusBack()
{
    QWidget *before = std::exchange(_focusBefore, nullptr);
    if (!before || !before->isVisible() || !before->isEnabled())
        return;
    QWidget *now = QApplication::focusWidget();
    // Focus that now lies outside this page was moved on purpose or by another route, and stays
    // there. No focus at all counts as free to give back.
    if (now && (!page() || (now != page() && !page()->isAncestorOf(now))))
        return;
    before->setFocus(_focusBeforeVisible ? Qt::TabFocusReason : Qt::PopupFocusReason);
}

void ModalRoute::didPopNext(Route *next)
{
    Route::didPopNext(next);
    // The cast holds because buildPage is final and makes a ModalPage.
    if (auto *modal = static_cast<ModalPage *>(page()))
        modal->takeFocus();
}

} // namespace ui
