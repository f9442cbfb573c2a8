/*
 * Assembles the theme page and joins it to the settings in both directions. User choices go out
 * through callbacks to the settings action, and stored values come back as one ThemeContent, which
 * setContent() spreads over the preview and the items. The last content is kept, so a change of
 * language can replay it with new labels. The constructor makes the items first, then the list and
 * scaffold, and starts listening last.
 */
#include "app/views/theme/theme_view.h"

#include "app/icons/theme_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/settings_action.h"
#include "app/views/theme/font_family_item.h"
#include "app/views/theme/primary_color_item.h"
#include "app/views/theme/text_scale_item.h"
#include "app/views/theme/theme_style.h"
#include "app/views/theme/preview/theme_live_preview.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/ui/controls/vstack.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/scroll/scroll_physics.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

// An empty block of fixed height. Gaps are widgets of their own in the list, which lets the first
// one be resized later as the app bar inset changes.
QWidget *gap(int height)
{
    auto *block = new QWidget;
    block->setFixedHeight(height);
    return block;
}

} // namespace

ThemeView::ThemeView(QWidget *parent)
    : Screen(parent)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const ThemePageStyle &st = defaultThemePage;

    // The values here are matched by position with the labels and pictures that setContent()
    // passes, so all three lists must keep the same order: system, light, dark.
    _mode = std::make_unique<PreviewChoiceGroup<ThemeMode>>(
        Info{texts.themeMode(), themeglyphs::sun()}, QList<ThemeMode>{ThemeMode::system, ThemeMode::light, ThemeMode::dark},
        [this](const ThemeMode &mode) { action(settingsActionProvider)->setThemeMode(mode); });
    _pureBlack = std::make_unique<PreviewChoiceGroup<bool>>(
        Info{texts.pureBlackMode(), themeglyphs::monitor()}, QList<bool>{false, true},
        [this](const bool &on) { action(settingsActionProvider)->setPureBlack(on); });
    // True comes first here, unlike in the pure-black group, because the floating style is the
    // first label and the first picture.
    _navigationBar = std::make_unique<PreviewChoiceGroup<bool>>(
        Info{texts.navigationBarStyle(), themeglyphs::layers()}, QList<bool>{true, false},
        [this](const bool &floating) { action(settingsActionProvider)->setFloatingNavigationBar(floating); });
    _tabAnimation = std::make_unique<PreviewChoiceGroup<TabAnimation>>(
        Info{texts.tabAnimation(), themeglyphs::motion()}, QList<TabAnimation>{TabAnimation::slide, TabAnimation::fade},
        [this](const TabAnimation &animation) { action(settingsActionProvider)->setTabAnimation(animation); });
    _preview = new ThemeLivePreview;
    _font = new FontFamilyItem(nullptr, st);
    _colors = new PrimaryColorItem(
        {.select = [this](std::optional<qint64> color) { action(settingsActionProvider)->selectPrimaryColor(color); },
         .add = [this](qint64 color) { return action(settingsActionProvider)->addPrimaryColor(color); },
         .remove = [this](qint64 color) { action(settingsActionProvider)->deletePrimaryColor(color); },
         .reset = [this] { action(settingsActionProvider)->resetThemeColors(); },
         .setVariant =
             [this](DynamicSchemeVariant variant) { action(settingsActionProvider)->setSchemeVariant(variant); }},
        nullptr, st);
    _textScale = new TextScaleItem(
        [this](const TextScale &scale) { action(settingsActionProvider)->setTextScale(scale); }, nullptr, st);

    // The end gap is bottom padding of the list, so it scrolls with the items.
    _list = new ui::VStack(nullptr, {.padding = QMargins(0, 0, 0, st.endGap)});
    // The first block reserves the height of the app bar inset, rounded to whole pixels. The
    // pointer is kept because resizeEvent() adjusts this block.
    _barBlock = _list->add(gap(int(std::lround(ui::appBarInset(this)))));
    _list->add(_preview);
    // One ordered list of the items, each after the same gap.
    for (QWidget *item : {static_cast<QWidget *>(_mode->widget()), static_cast<QWidget *>(_pureBlack->widget()),
                          static_cast<QWidget *>(_colors), static_cast<QWidget *>(_navigationBar->widget()),
                          static_cast<QWidget *>(_tabAnimation->widget()), static_cast<QWidget *>(_font),
                          static_cast<QWidget *>(_textScale)}) {
        _list->add(gap(st.itemGap));
        _list->add(item);
    }

    // The list scrolls even when it fits the window.
    _body = new ScrollView(nullptr, nullptr, std::make_shared<ui::AlwaysScrollableScrollPhysics>());
    _body->setObjectName(QStringLiteral("themeBody"));
    _body->setWidget(_list);
    // The title is given as a function, so each call reads it from the current localizations.
    _scaffold = new CommonScaffold(this, _body, {.titleOf = [] { return currentAppLocalizations().theme(); }});
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_scaffold);

    // These come last because applyTexts() and setContent() use the groups, the preview and the
    // items without checking for null.
    onTexts([this] { applyTexts(); });
    watch().part([this](cells::Ref &ref) { setContent(themeContent(ref)); });
}

ThemeView::~ThemeView() = default;

void ThemeView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The block under the app bar: the list starts below it and scrolls
    // beneath it.
    const int inset = int(std::lround(ui::appBarInset(this)));
    // Skips the call when the rounded inset is unchanged, so a resize that leaves it alone does
    // not set the height again.
    if (_barBlock->height() != inset)
        _barBlock->setFixedHeight(inset);
}

// The headers can be set directly, but the choice labels are passed only in setContent(), so the
// kept content is sent through it again.
void ThemeView::applyTexts()
{
    const AppLocalizations &texts = currentAppLocalizations();
    _mode->setInfo({texts.themeMode(), themeglyphs::sun()});
    _pureBlack->setInfo({texts.pureBlackMode(), themeglyphs::monitor()});
    _navigationBar->setInfo({texts.navigationBarStyle(), themeglyphs::layers()});
    _tabAnimation->setInfo({texts.tabAnimation(), themeglyphs::motion()});
    // Until the first content has arrived, _content holds only defaults, which should not be shown
    // as if they were stored choices.
    if (_built)
        setContent(_content);
}

// Pushes the whole content to each part, whichever field changed. Called from applyTexts(), the
// argument is _content itself, so the assignment below is then a self-assignment and the rest
// reads the same object.
void ThemeView::setContent(const ThemeContent &content)
{
    const AppLocalizations &texts = currentAppLocalizations();
    _content = content;
    _built = true;
    _preview->setContent(
        {.scheme = content.current, .floating = content.floatingNavigationBar, .tabAnimation = content.tabAnimation});
    // Label, picture and value number n belong to the same choice; the last argument is the stored
    // value to mark. With ThemeMode::light stored, that is the second label and the second
    // picture.
    _mode->setContent({texts.auto_(), texts.light(), texts.dark()}, themeModeThumbs(content), content.themeMode);
    _pureBlack->setContent({texts.standard(), texts.pureBlack()}, pureBlackThumbs(content), content.pureBlack);
    _navigationBar->setContent({texts.floating(), texts.docked()}, navigationBarThumbs(content),
                               content.floatingNavigationBar);
    _tabAnimation->setContent({texts.slide(), texts.fade()}, tabAnimationThumbs(content), content.tabAnimation);
    _font->setContent({.family = content.fontFamily});
    _colors->setContent(content.colors);
    // The system scale goes in unclamped; the card holds it to its limits when it works out the
    // shown value.
    _textScale->setContent({.setting = content.textScale, .systemScale = content.systemTextScale});
}
