/*
 * Puts the current profile on a dashboard card and lets the user change it in a picker sheet. The
 * binding from profilesCard derives the content and hands it to ProfilesCard::setContent, which
 * keeps a copy, passes it to the label line and adds or drops the switch button. A press is
 * decided from that stored copy. The picker watches its own content and sends a choice to the
 * profiles action before it closes itself.
 */
#include "app/views/dashboard/setup/profiles_card.h"

#include "app/l10n/l10n.h"
#include "app/actions/profiles_action.h"
#include "app/views/dashboard/row_card.h"
#include "app/views/dashboard/setup/profile_detail_sheet.h"
#include "app/icons/setup_glyphs.h"
#include "app/shell/navigation/routes.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/text/text.h"
#include "app/widgets/popups/tooltip.h"

#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/ui_navigation.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

ProfileLine::ProfileLine(QWidget *parent)
    : View(parent)
    , _label(new TooltipText(this))
    , _usageBox(new QWidget(this))
    , _usage(new TooltipText(_usageBox))
    , _usageTip(new Tooltip(_usageBox))
{
    // Hidden from the start, so layOut gives the label the whole width until content with a usage
    // arrives.
    _usageBox->hide();
}

// New content and a new look take the same path: the texts are always rebuilt from the stored
// copy, so lookChanged needs no arguments.
void ProfileLine::setContent(const ProfilesCardContent &content)
{
    _content = content;
    lookChanged();
}

QString ProfileLine::usageTooltip() const
{
    return _content.usage ? _content.usage->tooltip : QString();
}

void ProfileLine::lookChanged()
{
    const AppLocalizations &texts = currentAppLocalizations();
    // Without an id the label is the add-profile text, so default content already stands for "no
    // profile".
    _label->setContent({.text = _content.id ? _content.label : texts.addProfile(),
                        .style = dashboardValueStyle(look()),
                        .maxLines = 1,
                        .overflow = TextOverflow::ellipsis});
    // Set before layOut runs, which reserves room for the usage only if this box is visible.
    _usageBox->setVisible(_content.id && _content.usage);
    if (_content.usage) {
        _usage->setContent({.text = _content.usage->text,
                            .style = look()
                                         .textTheme()
                                         .labelMedium
                                         .withColor(ColorExtension::opacity60(
                                             look().color(&colour::ColorScheme::onSurface)))
                                         .withTabularFigures(),
                            .maxLines = 1});
        _usageTip->setMessage(_content.usage->tooltip);
    }
    // A new text changes the widths without any resize event, so the layout has to be asked for
    // here.
    layOut();
}

void ProfileLine::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layOut();
}

void ProfileLine::layOut()
{
    int usageWidth = 0;
    // isVisibleTo answers as if the line itself were on screen, so the layout also comes out right
    // before the card is first shown.
    if (_usageBox->isVisibleTo(this)) {
        usageWidth = _usage->sizeHint().width();
        const int h = _usage->heightForWidth(usageWidth);
        _usageBox->setGeometry(width() - usageWidth, (height() - h) / 2, usageWidth, h);
        _usage->setGeometry(0, 0, usageWidth, h);
    }
    // The usage sits at the right edge and the label gets the rest. With a width of 200 and a
    // usage 30 wide, the label gets 200 - 38 = 162; without a usage it gets 200. The lower bound
    // keeps a very narrow card from a negative width.
    const int labelWidth = std::max(0, width() - (usageWidth > 0 ? usageWidth + 8 : 0));
    const int h = _label->heightForWidth(labelWidth);
    _label->setGeometry(0, (height() - h) / 2, labelWidth, h);
}

ProfilesCard::ProfilesCard(QWidget *parent)
    : DashboardCard([] { return currentAppLocalizations().profiles(); }, setupglyphs::document(), 1, parent)
    , _line(new ProfileLine)
{
    frame()->setOnPressed([this] { press(); });
    frame()->setContent(_line, DashboardCardFrame::Placement::valueLine);
    lookChanged();
}

void ProfilesCard::setContent(ProfilesCardContent content)
{
    // Compared with whether the button exists, not with the old content, so content that leaves
    // canSwitch as it was keeps the same button.
    const bool switchChanged = content.canSwitch != (_switch != nullptr);
    _content = std::move(content);
    // Has to come before the early return below: the label and usage may change while the button
    // stays.
    _line->setContent(_content);
    if (!switchChanged)
        return;
    if (_content.canSwitch) {
        _switch = new Button(ButtonKind::icon);
        _switch->setIcon(setupglyphs::upDown());
        _switch->setTooltip(currentAppLocalizations().switchProfile());
        _switch->setOnPressed([this] { showPicker(); });
        // Styled by hand here because lookChanged runs on a look change, not when a button is
        // made.
        styleSwitch();
        frame()->setHeaderTrailing(_switch);
    } else {
        frame()->setHeaderTrailing(nullptr);
        // Cleared so that styleSwitch and switchButton() see no button, and a later canSwitch
        // builds a fresh one.
        _switch = nullptr;
    }
}

void ProfilesCard::lookChanged()
{
    styleSwitch();
}

void ProfilesCard::styleSwitch()
{
    // The constructor calls lookChanged before any content has come, so having no button is a
    // normal case.
    if (!_switch)
        return;
    // A square tonal button: the highest surface container behind the
    // muted on-surface glyph, no inner padding.
    const double side = look().ap(16) + 8;
    ButtonStyle style;
    style.background = look().color(&colour::ColorScheme::surfaceContainerHighest);
    style.foreground = ColorExtension::opacity60(look().color(&colour::ColorScheme::onSurface));
    style.fixedSize = QSizeF(side, side);
    style.iconSize = look().ap(16);
    style.padding = QMarginsF();
    style.tapTarget = TapTarget::shrinkWrap;
    // The corner follows the size: if ap(16) gives 16, the side is 24 and the radius 6.
    const double radius = side / 4;
    style.shape = ui::BorderRadius{radius, radius, radius, radius};
    _switch->setStyle(style);
}

void ProfilesCard::press()
{
    switch (profilePressOf(_content)) {
    case ProfilePress::addProfile:
        routes::addProfile(this);
        return;
    case ProfilePress::customProfileEditor:
        // The dereference relies on profilesCardContent filling id and profile together: without
        // an id profilePressOf returns addProfile and this case isn't reached.
        routes::editCustomProfileInSheet(this, *_content.profile);
        return;
    case ProfilePress::detailSheet:
        showProfileDetailSheet(this);
        return;
    }
}

void ProfilesCard::showPicker()
{
    showCardSheet(this, [](QWidget *parent) { return makeScreen<ProfilePickerSheet>(parent); }, QStringLiteral("profile picker"));
}

ProfilePickerSheet::ProfilePickerSheet(QWidget *parent)
    : Screen(parent)
    , _body(new QWidget)
    , _column(new QVBoxLayout(_body))
{
    _group = new RadioGroup(_body, RadioGroupValue{});
    _column->setSpacing(0);
    // The stretch stays last and takes the spare height; apply inserts the section at index 0,
    // above it, so the rows keep to the top.
    _column->addStretch(1);
    auto *scroll = new ScrollView;
    scroll->setWidget(_body);
    _frame = new CommonScaffold(this, scroll, {.titleOf = [] { return currentAppLocalizations().switchProfile(); }});
    _column->setContentsMargins(16, int(ui::contentTopPadding(_body)), 16, 16);
    // Comes last because apply uses the group and the column set up above.
    watch().part([this](cells::Ref &ref) { apply(profilePickerContent(ref)); });
}

// Splits the update in two: the selected value is set on every call, while the rows are built
// again only if the items differ or no section exists yet. A change of the current id alone keeps
// the rows.
void ProfilePickerSheet::apply(ProfilePickerContent content)
{
    const bool rowsChanged = content.items != _content.items || !_section;
    _content = std::move(content);
    // Without a current profile the value is an invalid QVariant, which equals no row's id.
    QVariant current = _content.currentId ? QVariant(_content.currentId.value()) : QVariant();
    _group->setValue(RadioGroupValue{.value = current, .onChanged = [this](const QVariant &value) {
                                         choose(value.toLongLong());
                                     }});
    if (!rowsChanged)
        return;
    if (_section) {
        // Hidden at once, since deleteLater removes it only when control is back in the event
        // loop; until then old and new rows would show together.
        _section->hide();
        _section->deleteLater();
    }
    // These pointers belong to the old section and must not outlive it.
    _rows.clear();
    QList<QWidget *> rows;
    for (const ProfilePickerItem &item : std::as_const(_content.items)) {
        const qint64 id = item.id;
        auto *title = new EmojiText({.text = item.label, .maxLines = 1, .overflow = TextOverflow::ellipsis});
        ListItem *row = ListItem::radio(title, QVariant(id), [this, id] { choose(id); });
        _rows.append(row);
        rows.append(row);
    }
    _section = generateSectionV3(rows);
    _column->insertWidget(0, _section);
}

void ProfilePickerSheet::choose(qint64 id)
{
    // A row's press and the group may both report one choice.
    if (_chosen)
        return;
    // Set before the two calls below, so a second report arriving during either is dropped. It is
    // never reset: one sheet takes one choice.
    _chosen = true;
    action(profilesActionProvider)->selectProfile(id);
    ui::safeNestedPop(this, true);
}

QSize ProfilePickerSheet::sizeHint() const
{
    return _frame->sizeHint();
}

void ProfilePickerSheet::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _frame->setGeometry(rect());
}

void ProfilePickerSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
}

DashboardCardBinding profilesCard(Screen &, QWidget *parent)
{
    auto *card = new ProfilesCard(parent);
    // The function holds a plain pointer to the card, so it may only run while the card lives.
    return {card, [card](cells::Ref &ref) { card->setContent(profilesCardContent(ref)); }};
}
