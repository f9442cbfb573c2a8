#pragma once

// The application's icon (":/assets/images/app/larkmoor.svg") on a rounded
// tile in the surface-container colour. The tile is a button: a click, or
// Enter, Return or Space while focused, calls `onTap`.
//
//   auto *icon = new AppIconTile(texts.appName(), [=] { detector->tap(); });

#include "app/widgets/style/pictures_style.h"
#include "platform/ui/controls/control.h"

#include <functional>
#include <memory>

class QSvgRenderer;

// Where the application's icon is built in.
[[nodiscard]] QString appIconResource();

class AppIconTile final : public ui::Control
{
public:
    AppIconTile(const QString &accessibleName, std::function<void()> onTap, const AppIconTileStyle &st = defaultAppIconTile,
                QWidget *parent = nullptr);
    ~AppIconTile() override;

    // Whether the built-in icon could be read (a tile without it is plain).
    [[nodiscard]] bool hasIcon() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    const AppIconTileStyle &_st;
    std::function<void()> _onTap;
    std::unique_ptr<QSvgRenderer> _icon;
};
