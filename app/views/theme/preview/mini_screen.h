#pragma once

// The miniature of the application: abstract pages of cards or rows, a
// bottom bar with four destinations and the action button, painted in one
// pass from plain content in any colour scheme. The live preview shows it
// interactive; the theme page's thumbnails paint it frozen.
//
//   auto *mini = new MiniScreen(parent);
//   mini->setContent({.scheme = dark, .floating = true, .page = 1, .previousPage = 0, .progress = 0.55});
//   mini->setOnSelect([=](int page) { select(page); });

#include "app/enum/settings_enums.h"

#include "platform/colour/color_scheme.h"
#include "platform/ui/controls/view.h"

#include <QSizeF>

#include <array>
#include <functional>
#include <optional>

class QPainter;
class MiniTapArea;

struct MiniScreenContent
{
    colour::ColorScheme scheme;
    bool floating = true;
    // 0 to 3; even pages show cards, odd ones rows.
    int page = 0;
    // The page being left, while a change runs.
    std::optional<int> previousPage;
    // How far the change has gone; 1 at rest.
    double progress = 1;
    TabAnimation animation = TabAnimation::slide;

    friend bool operator==(const MiniScreenContent &, const MiniScreenContent &) = default;
};

// Paints the miniature filling (0, 0, size).
void paintMiniScreen(QPainter &painter, QSizeF size, const MiniScreenContent &content);

class MiniScreen final : public ui::View
{
public:
    explicit MiniScreen(QWidget *parent = nullptr);

    // Repaints only when the content differs.
    void setContent(const MiniScreenContent &content);
    [[nodiscard]] const MiniScreenContent &content() const { return _content; }
    // With a callback the four destinations of the bar take taps (and
    // report as buttons); none makes the miniature a picture again.
    void setOnSelect(std::function<void(int page)> onSelect);
    // The tap area over the i-th destination (null while not interactive).
    [[nodiscard]] MiniTapArea *tapArea(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTapAreas();

    MiniScreenContent _content;
    std::function<void(int)> _onSelect;
    std::array<MiniTapArea *, 4> _tapAreas{};
};
