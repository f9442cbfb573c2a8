#pragma once

// A banner for errors above a form or a list. With a text it is a rounded
// block in the error-container colour holding the error glyph and the text;
// without one it is a full-width strip of no height. A change of text grows
// or shrinks it from its top edge over the style's duration.
//
//   auto *banner = new ErrorBanner(page);
//   banner->setText(u"The name is empty"_s);        // grows in
//   banner->setText(std::nullopt);                   // shrinks away

#include "platform/ui/controls/view.h"

#include <memory>
#include <optional>

struct ErrorBannerStyle;
class GlyphIcon;
class TooltipText;

namespace ui {
class AnimationController;
} // namespace ui

class ErrorBanner final : public ui::View
{
public:
    explicit ErrorBanner(QWidget *parent = nullptr);
    ErrorBanner(const ErrorBannerStyle &style, QWidget *parent);
    ~ErrorBanner() override;

    // Animated runs the size change over the style's duration.
    void setText(std::optional<QString> text, bool animated = true);
    [[nodiscard]] const std::optional<QString> &text() const { return _text; }

    // The height the banner takes now (during a change, part of the way).
    [[nodiscard]] int currentHeight() const;
    [[nodiscard]] bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The height of the banner at rest showing `text` at `width`.
    [[nodiscard]] int restHeight(const std::optional<QString> &text, int width) const;
    void placeContent();
    void restyle();

    const ErrorBannerStyle &_style;
    std::optional<QString> _text;
    // The text painted: the last one given, kept while the banner shrinks
    // away, so the block does not empty before it is gone.
    QString _shown;
    GlyphIcon *_icon;
    TooltipText *_label;
    std::unique_ptr<ui::AnimationController> _motion;
    int _from = 0;
    int _to = 0;
};
