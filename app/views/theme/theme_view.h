#pragma once

// The theme page: the live preview, then one item per look setting (theme
// mode, pure black, the theme colour, the bottom bar, the tab animation,
// the font family, the text scale),
// each written at once through the settings action.

#include "app/enum/settings_enums.h"
#include "app/enum/theme_enums.h"
#include "app/shell/screen.h"
#include "app/views/theme/preview_choice_group.h"
#include "app/views/theme/theme_content.h"

#include <memory>

class CommonScaffold;
class FontFamilyItem;
class PrimaryColorItem;
class TextScaleItem;
class ScrollView;
class ThemeLivePreview;

namespace ui {
class VStack;
} // namespace ui

class ThemeView : public Screen
{
    Q_OBJECT

public:
    explicit ThemeView(QWidget *parent = nullptr);
    ~ThemeView() override;

    [[nodiscard]] ScrollView *body() const { return _body; }
    [[nodiscard]] ThemeLivePreview *preview() const { return _preview; }
    [[nodiscard]] ChoiceGroup *themeModeGroup() const { return _mode->widget(); }
    [[nodiscard]] ChoiceGroup *pureBlackGroup() const { return _pureBlack->widget(); }
    [[nodiscard]] ChoiceGroup *navigationBarGroup() const { return _navigationBar->widget(); }
    [[nodiscard]] ChoiceGroup *tabAnimationGroup() const { return _tabAnimation->widget(); }
    [[nodiscard]] FontFamilyItem *fontFamilyItem() const { return _font; }
    [[nodiscard]] PrimaryColorItem *primaryColorItem() const { return _colors; }
    [[nodiscard]] TextScaleItem *textScaleItem() const { return _textScale; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setContent(const ThemeContent &content);
    void applyTexts();

    ThemeContent _content;
    bool _built = false;
    CommonScaffold *_scaffold;
    ScrollView *_body;
    ui::VStack *_list;
    QWidget *_barBlock;
    ThemeLivePreview *_preview;
    std::unique_ptr<PreviewChoiceGroup<ThemeMode>> _mode;
    std::unique_ptr<PreviewChoiceGroup<bool>> _pureBlack;
    std::unique_ptr<PreviewChoiceGroup<bool>> _navigationBar;
    std::unique_ptr<PreviewChoiceGroup<TabAnimation>> _tabAnimation;
    FontFamilyItem *_font;
    PrimaryColorItem *_colors;
    TextScaleItem *_textScale;
};
