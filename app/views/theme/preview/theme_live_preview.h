#pragma once

// The phone-shaped miniature at the top of the theme page, in the scheme the
// settings give now. A new scheme blends in over 300 ms, a new bar style
// cross-fades, and a tap on one of its four destinations changes its page
// with the stored tab animation; a new tab animation plays once on the
// next page.
//
//   auto *preview = new ThemeLivePreview(parent);
//   watch().part([=](cells::Ref &ref) { preview->setContent(livePreviewContent(themeContent(ref))); });

#include "app/enum/settings_enums.h"
#include "app/views/theme/preview/theme_preview_style.h"

#include "platform/colour/color_scheme.h"
#include "platform/ui/controls/view.h"
#include "platform/ui/motion/curves.h"

#include <QPixmap>

#include <memory>
#include <optional>

class MiniScreen;
struct MiniScreenContent;

namespace ui {
class AnimationController;
} // namespace ui

struct LivePreviewContent
{
    colour::ColorScheme scheme;
    bool floating = true;
    TabAnimation tabAnimation = TabAnimation::slide;

    friend bool operator==(const LivePreviewContent &, const LivePreviewContent &) = default;
};

class ThemeLivePreview final : public ui::View
{
public:
    explicit ThemeLivePreview(QWidget *parent = nullptr, const LivePreviewStyle &st = defaultLivePreview);
    ~ThemeLivePreview() override;

    // The first content is drawn at once; later ones move as described
    // above.
    void setContent(const LivePreviewContent &content);
    // Shows `page` with the stored animation; the shown page again does
    // nothing. A select during a change starts over from the page then
    // shown.
    void select(int page);

    [[nodiscard]] MiniScreen *miniScreen() const { return _mini; }
    [[nodiscard]] int shownPage() const { return _shown; }
    [[nodiscard]] std::optional<int> previousPage() const { return _previous; }
    // The scheme drawn now (part of the way while a blend runs).
    [[nodiscard]] colour::ColorScheme drawnScheme() const;
    // True while the old bar style fades out.
    [[nodiscard]] bool isCrossFading() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ensureMotion();
    void showMini();
    [[nodiscard]] QRect phoneRect() const;

    const LivePreviewStyle &_st;
    LivePreviewContent _content;
    bool _built = false;
    colour::ColorScheme _from;
    int _shown = 0;
    std::optional<int> _previous;
    ui::Curve _curve;
    MiniScreen *_mini;
    class PhoneFrame *_frame;
    class FadingSnapshot *_fading;
    std::unique_ptr<ui::AnimationController> _blend;
    std::unique_ptr<ui::AnimationController> _page;
    std::unique_ptr<ui::AnimationController> _barFade;
};
