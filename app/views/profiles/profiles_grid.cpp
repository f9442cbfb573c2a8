/*
 * Lays the profile cards out by hand in equal cells. The pure functions of the content header give
 * the column count, card height and spacing from the width and text scale, and both place() and
 * heightForWidth() use them, so the height asked for matches the rows drawn. New cards, insets or
 * look run place() and then updateGeometry(); a resize only places again.
 */
#include "app/views/profiles/profiles_grid.h"
#include "app/views/profiles/profiles_style.h"

#include "app/views/profiles/profile_item.h"
#include "platform/ui/look/measure.h"

#include <QResizeEvent>

#include <cmath>

ProfilesGrid::ProfilesGrid(QWidget *parent)
    : View(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ProfilesGrid::setItems(QList<ProfileItem *> items)
{
    // Cards left out of the new list are neither deleted nor hidden here; that is up to the
    // caller.
    _items.clear();
    for (ProfileItem *item : items) {
        item->setParent(this);
        item->show();
        _items.append(item);
    }
    place();
    updateGeometry();
}

void ProfilesGrid::setInsets(double top, double bottom)
{
    if (_top == top && _bottom == bottom)
        return;
    _top = top;
    _bottom = bottom;
    place();
    updateGeometry();
}

double ProfilesGrid::cardHeight() const
{
    Measure &measure = look().measure();
    return profileItemHeight(measure.titleMediumHeight(), measure.bodySmallHeight());
}

double ProfilesGrid::spacing() const
{
    return profilesCardSpacing(look().textScale());
}

int ProfilesGrid::columnsFor(int width) const
{
    return profilesColumnsFor(width, look().textScale());
}

int ProfilesGrid::columns() const
{
    return columnsFor(width());
}

int ProfilesGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Rounds up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows, and no cards give 0.
    const int rows = int((_items.size() + columns - 1) / columns);
    const double cards = rows > 0 ? rows * cardHeight() + (rows - 1) * spacing() : 0;
    return int(std::ceil(_top + cards + _bottom));
}

QSize ProfilesGrid::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void ProfilesGrid::place()
{
    const int columns = this->columns();
    const double gap = spacing();
    const double height = cardHeight();
    const double inner = width() - 2 * defaultProfilesGrid.sideInset;
    const double cell = (inner - (columns - 1) * gap) / columns;
    for (int i = 0; i < _items.size(); ++i) {
        ProfileItem *item = _items.at(i);
        // A card deleted elsewhere reads as null and its cell stays empty until the next
        // setItems().
        if (!item)
            continue;
        const int row = i / columns;
        const int column = i % columns;
        const double x = defaultProfilesGrid.sideInset + column * (cell + gap);
        const double y = _top + row * (height + gap);
        item->setGeometry(QRectF(x, y, cell, height).toRect());
    }
}

void ProfilesGrid::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    place();
}

void ProfilesGrid::lookChanged()
{
    place();
    updateGeometry();
}
