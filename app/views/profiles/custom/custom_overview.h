#pragma once

// The overview at the top of the custom-profile editor: a banner that sums
// up the profile's problems and the grid of its four tiles. Plain content
// in, the tapped tile out; the editor page watches the cells.
//
//   auto *overview = new CustomProfileOverview(column);
//   overview->onTap = [this](customprofile::Tile tile) { open(tile); };
//   watch().part([=](cells::Ref &ref) { overview->setContent(customprofile::overviewContent(ref, id)); });
//
// - OverviewTile: a card (filled inside a bottom sheet, plain elsewhere)
//   holding a circle with the tile's glyph (error colours with problems)
//   beside its title over its subtitle.
// - TileGrid: the tiles in rows of equal cells, as `tileGrid` shares the
//   width, 8 apart.

#include "app/views/profiles/custom/custom_profile_content.h"

#include "platform/ui/controls/vstack.h"

#include <functional>

class CommonCard;
class ErrorBanner;
class GlyphIcon;
class TooltipText;

class OverviewTile final : public ui::View
{
public:
    explicit OverviewTile(QWidget *parent = nullptr);
    ~OverviewTile() override;

    void setContent(const customprofile::TileContent &content);
    [[nodiscard]] const customprofile::TileContent &content() const { return _content; }
    // The filled card of a bottom sheet, else the plain one.
    void setFilled(bool filled);
    [[nodiscard]] bool filled() const { return _filled; }
    [[nodiscard]] CommonCard *card() const { return _card; }

    std::function<void()> onPressed;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    class Badge;
    void buildCard();
    void restyle();

    customprofile::TileContent _content;
    bool _filled = false;
    CommonCard *_card = nullptr;
    Badge *_badge = nullptr;
    TooltipText *_title = nullptr;
    TooltipText *_subtitle = nullptr;
};

class TileGrid final : public ui::View
{
public:
    explicit TileGrid(QWidget *parent = nullptr);

    void setTiles(const QList<customprofile::TileContent> &tiles);
    void setFilled(bool filled);
    [[nodiscard]] const QList<OverviewTile *> &tiles() const { return _tiles; }
    // The shape at the present width.
    [[nodiscard]] customprofile::GridShape shape() const;

    std::function<void(customprofile::Tile)> onTap;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();
    [[nodiscard]] int rowHeight(int cellWidth) const;

    QList<OverviewTile *> _tiles;
    bool _filled = false;
};

class CustomProfileOverview final : public ui::VStack
{
public:
    explicit CustomProfileOverview(QWidget *parent = nullptr);

    void setContent(const customprofile::OverviewContent &content);
    [[nodiscard]] const customprofile::OverviewContent &content() const { return _content; }
    [[nodiscard]] ErrorBanner *banner() const { return _banner; }
    [[nodiscard]] TileGrid *grid() const { return _grid; }

    std::function<void(customprofile::Tile)> onTap;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void followSheet();

    customprofile::OverviewContent _content;
    ErrorBanner *_banner;
    TileGrid *_grid;
};
