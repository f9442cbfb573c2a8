/*
 * Shows reachability by swapping the child of a FadeThroughBox. setContent drops content equal to
 * the current one, calls showState only when the reachable state differs, and then passes the new
 * text to accessibility. showState builds a new loader or dot each time, sized from the mark's own
 * rectangle.
 */
#include "app/widgets/feedback/connection_mark.h"

#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/feedback/loading.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"

#include <QAccessible>
#include <QPainter>

namespace {

// A filled circle in the success or the error colour, read at paint time.
class ConnectionDot final : public ui::View
{
public:
    explicit ConnectionDot(bool reachable)
        : _reachable(reachable)
    {
        // Clicks and hovers go to the widget beneath instead of stopping at the dot.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const colour::ColorScheme &scheme = look().scheme();
        painter.setBrush(_reachable ? ColorSchemeExtension::success(scheme) : look().color(&colour::ColorScheme::error));
        // The shorter edge gives the diameter and the rest is split evenly: in 20 by 12 the circle
        // is 12 wide and starts at x = 4.
        const double side = std::min(width(), height());
        painter.drawEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
    }

private:
    bool _reachable;
};

} // namespace

// The style is kept by reference, so one passed in must outlive the mark.
ConnectionMark::ConnectionMark(QWidget *parent, const ConnectionMarkStyle &st)
    : ui::View(parent)
    , _st(st)
    , _box(new FadeThroughBox(this, Qt::AlignCenter))
{
    // Comes before showState, which measures the child from rect().
    setFixedSize(sizeHint());
    setAccessibleName(QString());
    showState();
}

void ConnectionMark::setContent(const ConnectionMarkContent &content)
{
    if (_shown && content == _content)
        return;
    // When only the text changes the child stays, so a running loader is not replaced.
    const bool stateChanged = content.reachable != _content.reachable || !_shown;
    _content = content;
    if (stateChanged)
        showState();
    setAccessibleDescription(_content.accessibleValue);
    QAccessibleValueChangeEvent event(this, _content.accessibleValue);
    QAccessible::updateAccessibility(&event);
}

void ConnectionMark::showState()
{
    _shown = true;
    const QRect inner = rect().marginsRemoved(QMargins(_st.loaderInset, _st.loaderInset, _st.loaderInset, _st.loaderInset));
    if (!_content.reachable) {
        auto *loader = new CommonCircleLoading;
        loader->setFixedSize(inner.size());
        _box->setChild(loader, QStringLiteral("checking"));
        return;
    }
    auto *dot = new ConnectionDot(*_content.reachable);
    dot->setFixedSize(size());
    _box->setChild(dot, *_content.reachable ? QStringLiteral("reachable") : QStringLiteral("unreachable"));
}

QSize ConnectionMark::sizeHint() const
{
    return {_st.side, _st.side};
}

void ConnectionMark::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    // The box is in no layout, so it has to follow the mark's size by hand.
    _box->setGeometry(rect());
}
