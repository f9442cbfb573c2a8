#pragma once

#include "app/views/profiles/profiles_style.h"
#include "app/views/profiles/profiles_content.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QPointer>

class ProfileItem;

// The cards placed by hand: `columns` across, every row one card height,
// the card spacing between them, inset 16 at the sides, the content top
// inset at the top and the bottom inset + 16 below.
class ProfilesGrid final : public ui::View
{
public:
    explicit ProfilesGrid(QWidget *parent = nullptr);

    // The cards in order; the grid takes them.
    void setItems(QList<ProfileItem *> items);
    void setInsets(double top, double bottom);
    [[nodiscard]] const QList<QPointer<ProfileItem>> &items() const { return _items; }
    [[nodiscard]] int columns() const;
    [[nodiscard]] double cardHeight() const;
    [[nodiscard]] double spacing() const;
    [[nodiscard]] double topInset() const { return _top; }
    [[nodiscard]] double bottomInset() const { return _bottom; }

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    [[nodiscard]] int columnsFor(int width) const;
    void place();

    QList<QPointer<ProfileItem>> _items;
    double _top = 0;
    double _bottom = defaultProfilesGrid.bottomGap;
};
