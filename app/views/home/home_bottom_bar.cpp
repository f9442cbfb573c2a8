/*
 * Draws a row of equal-width destinations and reports the index of a clicked one through a
 * callback. setContent rebuilds the entries when the destinations differ and otherwise only
 * updates which one is selected. A click just runs the callback, so the selection moves with the
 * next setContent. Each entry paints its pill and label and leaves the icon to a child glyph,
 * while the bar paints the ground and places the entries.
 */
#include "app/views/home/home_bottom_bar.h"

#include "app/icons/animated_glyph.h"
#include "platform/ui/controls/control.h"

#include <QPainter>
#include <QPainterPath>

namespace homebottombar {

// One destination: the glyph on its indicator pill, the label below.
class Entry final : public ui::Control
{
public:
    static constexpr double kPillWidth = 64;
    static constexpr double kPillHeight = 32;
    static constexpr double kTop = 12;

    Entry(const NavigationDockDestination &destination, bool selected, QWidget *parent)
        : Control(parent)
        , _glyph(new AnimatedGlyph(this, destination.glyph, selected))
        , _destination(destination)
        , _selected(selected)
    {
        // Clicks on the icon have to reach the entry, whose clicked signal the bar listens to.
        _glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleLabel(destination.label);
    }

    void setSelected(bool selected)
    {
        _selected = selected;
        _glyph->setSelected(selected);
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Centres the glyph on the pill: in an entry 80 wide it sits at x = (80 - 24) / 2 = 28 and
        // y = 12 + (32 - 24) / 2 = 16.
        _glyph->setGeometry(int((width() - 24) / 2), int(kTop + (kPillHeight - 24) / 2), 24, 24);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF pill((width() - kPillWidth) / 2, kTop, kPillWidth, kPillHeight);
        if (_selected || state().hovered) {
            QPainterPath path;
            path.addRoundedRect(pill, kPillHeight / 2, kPillHeight / 2);
            QColor fill = look().color(&colour::ColorScheme::secondaryContainer);
            if (!_selected)
                fill.setAlphaF(0.5);
            painter.fillPath(path, fill);
        }
        const ui::TextStyle style = look().textTheme().labelMedium;
        painter.setFont((_selected ? style.toSoftBold() : style).font(look().textScale()));
        painter.setPen(look().color(_selected ? &colour::ColorScheme::onSurface
                                              : &colour::ColorScheme::onSurfaceVariant));
        // The text box starts at 12 + 32 + 4 = 48 and ends at 68, inside the bar's height of 80.
        painter.drawText(QRectF(0, pill.bottom() + 4, width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                         _destination.label);
    }

private:
    AnimatedGlyph *_glyph;
    NavigationDockDestination _destination;
    bool _selected;
};

} // namespace homebottombar

HomeBottomBar::HomeBottomBar(Content content, std::function<void(int)> onSelected, QWidget *parent)
    : View(parent)
{
    setContent(std::move(content), std::move(onSelected));
}

void HomeBottomBar::setContent(Content content, std::function<void(int)> onSelected)
{
    // The click handlers read this member when they run, so entries that are kept below call the
    // new callback too.
    _onSelected = std::move(onSelected);
    if (content.destinations != _content.destinations || _entries.isEmpty()) {
        qDeleteAll(_entries);
        _entries.clear();
        for (int i = 0; i < content.destinations.size(); ++i) {
            auto *entry = new homebottombar::Entry(content.destinations[i], i == content.selectedIndex, this);
            connect(entry, &ui::Control::clicked, this, [this, i] {
                if (_onSelected)
                    _onSelected(i);
            });
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            entry->show();
            _entries.append(entry);
        }
    } else {
        for (int i = 0; i < _entries.size(); ++i)
            _entries[i]->setSelected(i == content.selectedIndex);
    }
    // Moved last, because the comparison and both branches above still read the new content.
    _content = std::move(content);
    relayout();
}

QWidget *HomeBottomBar::entryAt(int index) const
{
    return index >= 0 && index < _entries.size() ? _entries[index] : nullptr;
}

void HomeBottomBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surfaceContainer));
}

void HomeBottomBar::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    relayout();
}

void HomeBottomBar::relayout()
{
    if (_entries.isEmpty())
        return;
    const double step = double(width()) / _entries.size();
    for (int i = 0; i < _entries.size(); ++i) {
        // Right to left mirrors the order: of three entries, entry 0 takes slot 2.
        const int slot = layoutDirection() == Qt::RightToLeft ? int(_entries.size()) - 1 - i : i;
        // Rounding the position down and the width up leaves no gap: 320 over three entries gives
        // x = 0, 106 and 213, each 107 wide, so neighbours may overlap by a pixel.
        _entries[i]->setGeometry(int(slot * step), 0, int(std::ceil(step)), kHeight);
    }
}
