#pragma once

// One group's page of proxy cards: a ProxyGrid 16 px in from the sides, as
// many columns as the width holds after the tab view's 32 px margin at the
// layout density, rows one card and its gap high, on a scroll position kept
// in the page storage under the content's key, so that the page comes back
// to its offset when it is built again (another tab, back from another
// profile).
//
//   auto *page = new ProxyGroupView(parent);
//   page->setContent({.group = group, .cardType = type, .layout = layout,
//                     .storageKey = proxiesTabPageKey(profileId, group.name)});
//   page->scrollToSelected(selectedName);

#include "app/enum/settings_enums.h"
#include "app/models/group.h"
#include "platform/ui/view.h"

#include <QString>

#include <optional>

class ProxyGrid;
class ScrollController;

struct ProxyGroupViewContent
{
    Group group;
    ProxyCardType cardType = ProxyCardType::expand;
    ProxiesLayout layout = ProxiesLayout::standard;
    // Where the grid's offset is kept; a new key makes a new grid.
    QString storageKey;

    friend bool operator==(const ProxyGroupViewContent &, const ProxyGroupViewContent &) = default;
};

class ProxyGroupView final : public ui::View
{
public:
    explicit ProxyGroupView(QWidget *parent = nullptr);
    ~ProxyGroupView() override;

    void setContent(ProxyGroupViewContent content);
    [[nodiscard]] const ProxyGroupViewContent &content() const { return _content; }
    [[nodiscard]] ProxyGrid *grid() const { return _grid; }
    // The column count of the last layout.
    [[nodiscard]] int columns() const { return _columns; }

    // Scrolls the row of the proxy named `selected` to the page's top over
    // 300 ms; nothing when it is not in the group. Answers whether a scroll
    // started.
    bool scrollToSelected(const std::optional<QString> &selected);

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void makeGrid();
    void refresh();
    [[nodiscard]] double rowExtent() const;

    ProxyGroupViewContent _content;
    ProxyGrid *_grid = nullptr;
    ScrollController *_controller = nullptr;
    int _columns = 1;
};
