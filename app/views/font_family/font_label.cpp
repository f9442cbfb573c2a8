/*
 * Switches labels to their own font families a little at a time. A label whose family is already
 * in the shared set is restyled in its constructor; another one queues itself at its first show
 * event and books a pass after the frame. The pass works through the queue in order, stops after
 * one new family and books another pass while labels remain.
 */
#include "app/views/font_family/font_label.h"

#include "app/widgets/text/text.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QHBoxLayout>

QSet<QString> FontLabel::_shown;
std::deque<QPointer<FontLabel>> FontLabel::_waiting;
bool FontLabel::_scheduled = false;

FontLabel::FontLabel(QString family, TooltipText *label, QWidget *parent)
    : ui::View(parent)
    , _family(std::move(family))
    , _label(label)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    if (_shown.contains(_family))
        reveal();
}

void FontLabel::showEvent(QShowEvent *event)
{
    ui::View::showEvent(event);
    // Queued at its first showing, when it lies under the page's ticker.
    if (!_revealed && !_requested) {
        _requested = true;
        request();
    }
}

// The queue holds QPointers: a destroyed label is skipped by the next pass.
FontLabel::~FontLabel() = default;

bool FontLabel::isFamilyShown(const QString &family)
{
    return _shown.contains(family);
}

void FontLabel::resetShownFamilies()
{
    _shown.clear();
}

void FontLabel::reveal()
{
    _revealed = true;
    // Only the family changes: the rest of the content and style is carried over, starting from a
    // default style where the label had none.
    TooltipTextContent content = _label->content();
    ui::TextStyle style = content.style.value_or(ui::TextStyle{});
    style.family = _family;
    content.style = std::move(style);
    _label->setContent(std::move(content));
}

void FontLabel::request()
{
    _waiting.emplace_back(this);
    schedule(this);
}

void FontLabel::schedule(const QWidget *context)
{
    if (_scheduled)
        return;
    _scheduled = true;
    ui::FrameTicker::of(context).addPostFrameCallback(&FontLabel::pass);
}

void FontLabel::pass()
{
    // Cleared first, or the schedule call at the end would return without booking the next pass.
    _scheduled = false;
    while (!_waiting.empty()) {
        const QPointer<FontLabel> label = _waiting.front();
        _waiting.pop_front();
        if (!label)
            continue;
        if (_shown.contains(label->_family)) {
            label->reveal();
            continue;
        }
        // A label off screen is dropped: its row makes a new one when it
        // comes into view.
        if (!label->isVisible() || label->visibleRegion().isEmpty())
            continue;
        _shown.insert(label->_family);
        label->reveal();
        // With visible labels A, A, B waiting and neither family shown, this pass reveals the
        // first A; the next reveals the second A and then B.
        break;
    }
    // The next pass is booked through the front label's ticker, so that label must still exist.
    while (!_waiting.empty() && !_waiting.front())
        _waiting.pop_front();
    if (!_waiting.empty())
        schedule(_waiting.front());
}
