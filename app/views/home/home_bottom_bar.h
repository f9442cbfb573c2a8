#pragma once

// The standard bottom navigation bar of the narrow layout when the
// floating dock is off: one destination per page, an animated glyph that
// fills when selected over its label.

#include "app/widgets/navigation/navigation_dock_destination.h"

#include "platform/ui/controls/view.h"

#include <functional>

class AnimatedGlyph;

namespace homebottombar {
class Entry;
} // namespace homebottombar

class HomeBottomBar final : public ui::View
{
public:
    static constexpr int kHeight = 80;

    struct Content
    {
        NavigationDockDestinations destinations;
        int selectedIndex = 0;
        friend bool operator==(const Content &, const Content &) = default;
    };

    HomeBottomBar(Content content, std::function<void(int)> onSelected, QWidget *parent = nullptr);

    void setContent(Content content, std::function<void(int)> onSelected);
    [[nodiscard]] const Content &content() const { return _content; }
    [[nodiscard]] QWidget *entryAt(int index) const;

    [[nodiscard]] QSize sizeHint() const override { return {320, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    Content _content;
    std::function<void(int)> _onSelected;
    QList<homebottombar::Entry *> _entries;
};
