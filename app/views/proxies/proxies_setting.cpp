/*
 * Builds the proxies settings sheet and keeps its cards in step with the stored style. The
 * constructor hands each list of choices to `addOptions`, which makes the row, ties a tap to a
 * settings action and records how to find the card of a stored value. A tap does not move the
 * selection here: it only calls the action, and the content that the cells then deliver to
 * `setContent` marks the new card. The sections sit in an array indexed by
 * `ProxiesSettingSection`, so the enum and the array's size must change together.
 */
#include "app/views/proxies/proxies_setting.h"
#include "app/views/shared/proxies/proxies_style.h"

#include "app/icons/app_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/settings_action.h"
#include "app/icons/proxies_glyphs.h"
#include "app/widgets/core_options/config_item.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/cards/setting.h"
#include "platform/ui/controls/horizontal_drag.h"
#include "platform/ui/look/ui_layout.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace proxiessetting {

// A row of cards, 16 px in from both sides and 16 px apart, that scrolls
// sideways when the cards are wider than the sheet.
class OptionRow final : public QScrollArea
{
public:
    explicit OptionRow(const QList<SettingInfoCard *> &cards)
    {
        setFrameShape(QFrame::NoFrame);
        // Hiding the bar leaves the scroll range in place, so a drag or a sideways wheel can still
        // move the row.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The content keeps its own width instead of being fitted to the viewport; otherwise the
        // cards would be squeezed and nothing would be left to scroll.
        setWidgetResizable(false);
        // The cards take the keyboard; the row itself is no stop of its own.
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(defaultProxiesSetting.inset, 0, defaultProxiesSetting.inset, 0);
        row->setSpacing(defaultProxiesSetting.inset);
        for (SettingInfoCard *card : cards)
            row->addWidget(card);
        // Holds the content at the layout's size hint. With `setWidgetResizable(false)` the scroll
        // area would not resize it when a card's size changes.
        row->setSizeConstraint(QLayout::SetFixedSize);
        // The scroll area takes ownership of the content, whose layout has to be set before this
        // call.
        setWidget(content);
        // QScrollArea fills its content's background; the sheet's surface shows through instead.
        content->setAutoFillBackground(false);
        ui::setHorizontalDragHandler(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override { return widget()->sizeHint(); }
    // A minimum width of 0 lets the sheet become narrower than the cards, while the full height of
    // the cards is still asked for.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, widget()->sizeHint().height()}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // The cards stay in one line at every width, so the width plays no part in the height.
    [[nodiscard]] int heightForWidth(int) const override { return widget()->sizeHint().height(); }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // Only a sideways wheel moves the row; an upright one scrolls the sheet.
        if (event->angleDelta().x() == 0) {
            // An ignored event goes on to the parent widget. A delta of (0, 120) is passed on this
            // way, while (120, 0) or a slanted (30, 120) goes to the base class.
            event->ignore();
            return;
        }
        QScrollArea::wheelEvent(event);
    }
};

template <class T>
using Options = QList<std::pair<T, SettingInfoCard *>>;

// Keeps the order of `list`, which becomes both the order on screen and the index of each card.
// The cards get no parent here; the layout of `OptionRow` gives them one.
template <class T>
Options<T> options(std::initializer_list<std::tuple<T, QString, Glyph>> list)
{
    Options<T> out;
    for (const auto &[value, label, glyph] : list)
        out.append({value, new SettingInfoCard(Info{.label = label, .glyph = glyph}, false)});
    return out;
}

} // namespace proxiessetting

ProxiesSetting::ProxiesSetting(QWidget *parent)
    : Screen(parent)
{
    using namespace proxiessetting;
    namespace g = proxiesglyphs;
    const AppLocalizations &texts = currentAppLocalizations();

    auto *scroll = new ScrollView(this);
    _column = new QWidget;
    _layout = new QVBoxLayout(_column);
    _layout->setContentsMargins(0, 0, 0, defaultProxiesSetting.bottom);
    _layout->setSpacing(0);

    // The order of these calls is the order on the sheet; the enum value only picks the slot in
    // `_sections`. `true` goes to the top section alone.
    addOptions<ProxiesType>(ProxiesSettingSection::style, texts.style(), true,
                            options<ProxiesType>({{ProxiesType::tab, texts.tab(), g::tabLayout()},
                                                  {ProxiesType::list, texts.list(), g::listLayout()}}),
                            &ProxiesStyleProps::type, &SettingsAction::setProxiesType);
    addOptions<ProxiesSortType>(
        ProxiesSettingSection::sort, texts.sort(), false,
        options<ProxiesSortType>({{ProxiesSortType::none, texts.defaultText(), g::sortDefault()},
                                  {ProxiesSortType::delay, texts.delay(), AppGlyphs::lightning()},
                                  {ProxiesSortType::name, texts.name(), g::sortName()}}),
        &ProxiesStyleProps::sortType, &SettingsAction::setProxiesSortType);
    addOptions<ProxiesLayout>(ProxiesSettingSection::layout, texts.layout(), false,
                              options<ProxiesLayout>({{ProxiesLayout::loose, texts.loose(), g::layoutLoose()},
                                                      {ProxiesLayout::standard, texts.standard(), g::layoutStandard()},
                                                      {ProxiesLayout::tight, texts.tight(), g::layoutTight()}}),
                              &ProxiesStyleProps::layout, &SettingsAction::setProxiesLayout);
    addOptions<ProxyCardType>(ProxiesSettingSection::size, texts.size(), false,
                              options<ProxyCardType>({{ProxyCardType::expand, texts.expand(), g::cardExpand()},
                                                      {ProxyCardType::shrink, texts.shrink(), g::cardShrink()},
                                                      {ProxyCardType::min, texts.min(), g::cardMin()}}),
                              &ProxiesStyleProps::cardType, &SettingsAction::setProxyCardType);
    addOptions<ProxiesIconStyle>(
        ProxiesSettingSection::iconStyle, texts.iconStyle(), false,
        options<ProxiesIconStyle>({{ProxiesIconStyle::filled, texts.iconStyleFilled(), g::iconFilled()},
                                   {ProxiesIconStyle::plain, texts.iconStylePlain(), g::iconPlain()},
                                   {ProxiesIconStyle::hidden, texts.iconStyleHidden(), g::iconHidden()}}),
        &ProxiesStyleProps::iconStyle, &SettingsAction::setProxiesIconStyle);
    // Has to come after the `addOptions` calls: `setContent` calls `selectedOf` of every section,
    // and calling an empty `std::function` throws.
    watch().part([this](cells::Ref &ref) { setContent(proxiesSettingContent(ref)); });

    _filter = new ConfigToggleItem(
        {.title = [](const AppLocalizations &t) { return t.hideTimeoutProxies(); },
         .subtitle = [](const AppLocalizations &t) { return t.hideTimeoutProxiesDesc(); },
         .onChanged =
             [this](const bool &on) {
                 action(settingsActionProvider)->setHideTimeoutProxies(on);
             }});
    // Registered once `_filter` exists, since the handler dereferences it.
    watch().part([this](cells::Ref &ref) { _filter->setValue(proxiesSettingContent(ref).style.hideTimeoutProxies); });
    for (QWidget *w : generateSection({_filter}, texts.filter()))
        _layout->addWidget(w);
    // Takes the height left over, so the sections stay together at the top of a tall sheet.
    _layout->addStretch(1);

    scroll->setWidget(_column);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

// Ties one field of the style to one row of cards. `field` reads the value out of the content and
// `store` writes it through the settings action, both as member pointers, so a single template
// serves every enum.
template <class T>
void ProxiesSetting::addOptions(ProxiesSettingSection section, const QString &title, bool first,
                                QList<std::pair<T, SettingInfoCard *>> options, T ProxiesStyleProps::*field,
                                bool (SettingsAction::*store)(T))
{
    Section &s = _sections[int(section)];
    QList<T> values;
    for (auto &[value, card] : options) {
        values.append(value);
        s.cards.append(card);
        // `value` is copied into the handler, because the binding refers to `options`, which is
        // gone by the time of a tap. The action is looked up at each tap.
        card->card()->setOnPressed([this, store, value = value] { (*action(settingsActionProvider).*store)(value); });
    }
    auto *row = new proxiessetting::OptionRow(s.cards);
    s.widgets = generateSection({row}, title, first);
    for (QWidget *w : s.widgets)
        _layout->addWidget(w);
    // The position in `values` equals the position in `s.cards`, as both were filled in the same
    // loop. With the sort values none, delay, name, a stored delay gives 1; a value without a card
    // gives -1.
    s.selectedOf = [field, values](const ProxiesSettingContent &content) {
        return int(values.indexOf(content.style.*field));
    };
}

// Touches only the sections whose index differs from the last one. All start at -1, so the first
// content marks a card in each; a later change of the sort order from none to delay moves that
// section from 0 to 1 and leaves the others alone.
void ProxiesSetting::setContent(const ProxiesSettingContent &content)
{
    for (int section = 0; section < int(std::size(_sections)); ++section) {
        const int index = _sections[section].selectedOf(content);
        if (index != _sections[section].selected)
            select(ProxiesSettingSection(section), index);
    }
    // The header and the row are switched together. The section still follows the stored value
    // while hidden, so the right card is marked when it returns.
    for (QWidget *w : _sections[int(ProxiesSettingSection::iconStyle)].widgets)
        w->setVisible(content.showsIconStyle);
}

void ProxiesSetting::select(ProxiesSettingSection section, int index)
{
    Section &s = _sections[int(section)];
    s.selected = index;
    // Goes through all the cards so that the former one is cleared too; an index of -1 clears the
    // whole row.
    for (qsizetype i = 0; i < s.cards.size(); ++i)
        s.cards[i]->card()->setSelected(i == index);
}

void ProxiesSetting::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    QMargins margins = _layout->contentsMargins();
    // Replaces only the top margin, keeping the bottom one from the constructor, and renews it at
    // each show. The fraction is cut off: 56.8 becomes 56.
    margins.setTop(int(ui::contentTopPadding(this)));
    _layout->setContentsMargins(margins);
}

const QList<SettingInfoCard *> &ProxiesSetting::cards(ProxiesSettingSection section) const
{
    return _sections[int(section)].cards;
}

int ProxiesSetting::selectedIndex(ProxiesSettingSection section) const
{
    return _sections[int(section)].selected;
}

bool ProxiesSetting::isSectionShown(ProxiesSettingSection section) const
{
    const QList<QWidget *> &widgets = _sections[int(section)].widgets;
    // `isHidden` reads the widget's own flag, so the answer does not depend on the sheet being on
    // screen, as `isVisible` would. The first widget speaks for the section because `setContent`
    // switches them all alike.
    return !widgets.isEmpty() && !widgets.front()->isHidden();
}

QWidget *ProxiesSetting::sheetPage(QWidget *parent)
{
    // Made under `parent` first, where it finds the cells; the frame takes it.
    auto *sheet = makeScreen<ProxiesSetting>(parent);
    return new BaseScaffold(parent, currentAppLocalizations().settings(), sheet);
}
