/*
 * Shows either a prompt or a row of key caps in a bordered box, and takes key events without
 * acting on them. New state enters through setContent, and showsPrompt then decides which of the
 * two is visible, read out and drawn. The prompt is painted by the box itself, while the caps are
 * a child widget kept centred by placeCaps.
 */
#include "app/widgets/inputs/key_capture_box.h"

#include "app/widgets/accessibility/accessibility.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/shapes/app_shape.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

using colour::ColorScheme;

KeyCaptureBox::KeyCaptureBox(QWidget *parent, const KeyCaptureBoxStyle &st, const KeyCapsStyle &caps)
    : View(parent)
    , _st(st)
    , _caps(new KeyCaps({}, caps, this))
{
    KitAccessibility::setRole(this, QAccessible::StaticText);
    // The caps' name is the box's: one node reads the combination.
    KitAccessibility::setHidden(_caps, true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _caps->hide();
}

bool KeyCaptureBox::showsPrompt() const
{
    return _content.caps.parts.isEmpty() && !_content.caps.ghost;
}

void KeyCaptureBox::setContent(const KeyCaptureBoxContent &content)
{
    // Stored first because showsPrompt reads _content; the caps are filled before their name and
    // size hint are read below.
    _content = content;
    _caps->setContent(_content.caps);
    _caps->setVisible(!showsPrompt());
    setAccessibleName(showsPrompt() ? _content.prompt : _caps->accessibleName());
    placeCaps();
    update();
}

QSize KeyCaptureBox::sizeHint() const
{
    const QSize caps = _caps->sizeHint();
    // With padding 16 and minHeight 96, caps 40 high give max(96, 72) = 96, and caps 70 high give
    // 102.
    return {int(caps.width() + 2 * _st.padding),
            int(std::max(_st.minHeight, caps.height() + 2 * _st.padding))};
}

QSize KeyCaptureBox::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

bool KeyCaptureBox::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Accepting a ShortcutOverride makes Qt send the key here as a plain press instead of
        // firing a shortcut. Skipping View::event also bypasses QWidget's own Tab focus change.
        event->accept();
        return true;
    default:
        return View::event(event);
    }
}

void KeyCaptureBox::resizeEvent(QResizeEvent *)
{
    placeCaps();
}

void KeyCaptureBox::placeCaps()
{
    const QSize size = _caps->sizeHint();
    _caps->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void KeyCaptureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::Look &theme = look();
    // A pen is centred on its path, so a border of 2 needs an inset of 1 to stay inside the
    // widget.
    const double inset = _st.border / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const QColor border = theme.color(_content.error ? &ColorScheme::error : &ColorScheme::primary);
    painter.strokePath(ui::AppShape::all(_st.radius).path(box), QPen(border, _st.border));
    if (!showsPrompt())
        return;
    const ui::TextStyle style = theme.textTheme().bodyLarge;
    painter.setFont(style.font(theme.textScale()));
    painter.setPen(theme.color(&ColorScheme::onSurfaceVariant));
    painter.drawText(box.adjusted(_st.padding, 0, -_st.padding, 0), Qt::AlignCenter | Qt::TextWordWrap,
                     _content.prompt);
}
