/*
 * Draws one profile as a card whose row is thrown away and rebuilt when its texts or look change,
 * while the icon and the trailing box live as long as the view and move from row to row.
 * setContent compares the new content with the stored one and picks the cheapest update: the
 * trailing part, the icon, the selection or the whole row. The card, tile, title and traffic
 * pointers are replaced on each rebuild, so callers must fetch them again after setContent or a
 * look change.
 */
#include "app/views/profiles/profile_card.h"
#include "app/views/profiles/profiles_style.h"

#include "app/l10n/l10n.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/pictures/source_icon.h"
#include "app/widgets/text/text.h"
#include "platform/ui/look/measure.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace profilecard {

// Gives a widget without a parent; both callers pass it straight to the FadeBox.
QWidget *trailingOf(bool updating, const std::optional<QDateTime> &lastUpdate)
{
    if (updating) {
        auto *loading = new CommonCircleLoading;
        loading->setFixedSize(defaultProfileCard.indicatorSide, defaultProfileCard.indicatorSide);
        return loading;
    }
    auto *time = new LastUpdateTimeText;
    time->setContent(LastUpdateTimeContent{.lastUpdate = lastUpdate, .isShort = true});
    return time;
}

// Must stay in step with trailingOf: one key for each of the two widgets it can make.
QString trailingKey(bool updating)
{
    return updating ? QStringLiteral("updating") : QStringLiteral("time");
}

// The label and 4 px below it the traffic, one line each.
class TitleColumn final : public ui::View
{
public:
    // A null `traffic` adds no second line, so the title stands alone in the column.
    TitleColumn(ChipTitle *title, RowText *traffic)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(int(defaultProfilesGrid.titleGap));
        column->addWidget(title);
        if (traffic)
            column->addWidget(traffic);
    }
};

} // namespace profilecard

using namespace profilecard;

ProfileCard::ProfileCard(QWidget *parent)
    : View(parent)
    , _icon(new SourceIcon({}))
    , _trailing(new FadeBox(nullptr, Qt::AlignRight | Qt::AlignVCenter))
{
    // The fixed vertical policy makes sizeHint decide the height, which is why a rebuild ends with
    // updateGeometry.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _trailing->setChild(trailingOf(false, std::nullopt), trailingKey(false));
    rebuildRow();
    // The info button's tooltip in the language of the look.
    onTexts([this] { updateIcon(); });
}

double ProfileCard::cardHeight() const
{
    Measure &measure = look().measure();
    return profileItemHeight(measure.titleMediumHeight(), measure.bodySmallHeight());
}

QSize ProfileCard::sizeHint() const
{
    // Rounded up so that a fractional height is not cut: 67.2 becomes 68. The width is only a
    // preference.
    return {320, int(std::ceil(cardHeight()))};
}

void ProfileCard::setContent(const ProfileCardContent &content)
{
    // All comparisons are made against the old content, before it is overwritten below. A change
    // of usage that keeps the button does not count as a row change, since updateIcon covers it.
    const bool rowChanged = content.title != _content.title || content.traffic != _content.traffic
                            || content.expire != _content.expire || content.kind != _content.kind
                            || content.hasInfoButton() != _content.hasInfoButton();
    const bool trailingChanged = content.updating != _content.updating || content.lastUpdate != _content.lastUpdate;
    const bool selectedChanged = content.selected != _content.selected;
    // Stored before the updates, because each of them reads `_content` rather than the argument.
    _content = content;
    if (trailingChanged)
        updateTrailing();
    if (rowChanged)
        rebuildRow();
    else
        updateIcon();
    if (selectedChanged && _card)
        _card->setSelected(_content.selected);
}

void ProfileCard::setOnSelect(std::function<void()> onSelect)
{
    // Needs no rebuild: the card's press handler looks up `_onSelect` at the time of the press.
    _onSelect = std::move(onSelect);
}

void ProfileCard::setOnInfo(std::function<void()> onInfo)
{
    _onInfo = std::move(onInfo);
    // Whether the icon takes taps depends on a handler being set, so the icon is refreshed at
    // once.
    updateIcon();
}

void ProfileCard::updateIcon()
{
    _icon->setContent({.kind = _content.kind,
                       .usage = _content.usage,
                       .tooltip = _content.hasInfoButton()
                                      ? std::make_optional(currentAppLocalizations().subscriptionInfo())
                                      : std::nullopt});
    // Stays empty unless the content has an info button and a handler is set; passing the empty
    // function also removes an earlier tap handler.
    std::function<void()> tap;
    if (_content.hasInfoButton() && _onInfo)
        tap = [this] {
            if (_onInfo)
                _onInfo();
        };
    _icon->setOnTap(std::move(tap));
}

void ProfileCard::updateTrailing()
{
    if (!_content.updating) {
        // When a time text is already showing, it is updated in place, so a new date alone
        // replaces no widget. After an update the child is still the spinner, the cast gives null
        // and a new time text is set below.
        if (auto *time = dynamic_cast<LastUpdateTimeText *>(_trailing->child())) {
            time->setContent(LastUpdateTimeContent{.lastUpdate = _content.lastUpdate, .isShort = true});
            return;
        }
    }
    _trailing->setChild(trailingOf(_content.updating, _content.lastUpdate), trailingKey(_content.updating));
}

void ProfileCard::lookChanged()
{
    // The title's text style and the card height are taken from the look when the row is built, so
    // a new look needs a new row.
    rebuildRow();
}

// The row holds the title widgets it was made with, so a new text makes a
// new row; the icon and the trailing cross-fade move over to it.
void ProfileCard::rebuildRow()
{
    // Kept until the new card is in place; null on the first build, where the final delete does
    // nothing.
    CommonCard *old = _card;
    // The icon and the trailing box must leave the old card first, because deleting a QWidget
    // deletes its children with it.
    _icon->setParent(this);
    _trailing->setParent(this);
    const ui::TextTheme &textTheme = look().textTheme();
    _title = new ChipTitle(ChipTitleContent{.title = _content.title,
                                            .expire = _content.expire,
                                            .style = textTheme.titleMedium});
    _traffic = _content.traffic
                   ? new RowText(*_content.traffic,
                                 [](const ui::ThemeContext &theme) { return theme.textTheme.bodySmall.toLighter(); },
                                 1)
                   : nullptr;
    const double height = cardHeight();
    ListTileOptions row;
    row.leading = _icon;
    row.title = new TitleColumn(_title, _traffic);
    row.trailing = _trailing;
    row.minHeight = height;
    _tile = new ListTile(std::move(row));
    CommonCardOptions options;
    options.type = CommonCardType::plain;
    options.isSelected = _content.selected;
    options.padding = QMarginsF();
    options.onPressed = [this] {
        if (_onSelect)
            _onSelect();
    };
    // The new card starts with the current selection and size, so it needs no setContent or resize
    // event to look right.
    _card = new CommonCard(std::move(options), _tile, this);
    // A reader hears the card as one button: the label, then the traffic.
    _card->setAccessibleLabel(_content.title);
    _card->setAccessibleDescription(_content.traffic.value_or(QString()));
    _card->setGeometry(rect());
    _card->show();
    // Changing the parent of a QWidget hides it, so both moved widgets have to be shown again.
    _icon->show();
    _trailing->show();
    delete old;
    updateIcon();
    // The height in sizeHint may have changed with the look, and the parent layout has to ask for
    // it again.
    updateGeometry();
}

void ProfileCard::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // The card has no layout around it and follows the view's rectangle by hand, here and in
    // rebuildRow.
    if (_card)
        _card->setGeometry(rect());
}
