/*
 * Builds the rows, headers and footers of settings lists and puts them together as sections,
 * either flat with hairlines or as blocks of cards whose corners follow each row's position.
 * ListItem is the row that callers create: it wraps its content in a ListTile, or in a
 * DecorationListItem once it learns of a position, and leads a tap to a callback, a page, a
 * dialog, a switch or a radio. Position, shared states, sorting and view size reach the rows
 * through scopes of their ancestors, so a row can be created first and placed later. When its form
 * changes, ListItem takes its content widgets back before it deletes the old tile and builds a new
 * one.
 */
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/style/list_row_style.h"

#include "app/screen_support/layout_constants.h"
#include "app/screen_support/page_scopes.h"
#include "app/screen_support/text_scale.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/lists/row_separator.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/lists/sortable.h"
#include "platform/cells/task.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/open_container.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace listsection {

// A row's slot in a grouped section, carrying its place down.
class PositionedRow final : public ui::View
{
public:
    PositionedRow(QWidget *row, ItemPosition position)
    {
        // Created before the row is added, so the position is there by the time the row gets its
        // place.
        new ItemPositionProvider(this, position);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(row);
    }
};

// Without the explicit zeros the layout would take margins and spacing from the widget style and
// leave gaps between rows.
QVBoxLayout *bareColumn(QWidget *host)
{
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace listsection

RowText::RowText(QString text, StyleOf style, std::optional<int> maxLines, bool ellipsis, QWidget *parent)
    : TextBlockView(parent)
    , _text(std::move(text))
    , _style(std::move(style))
    , _maxLines(maxLines)
    , _ellipsis(ellipsis)
{
    // Presses on the text go to the row beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Assistive technology reads a row by its texts.
    setAccessibleName(_text);
    refresh();
    // A text that is a message follows the language.
    onTexts([this] { setText(relabel(_text)); });
}

RowText *RowText::title(const QString &text)
{
    return new RowText(text, &BuildContextExtension::listTitleStyle);
}

RowText *RowText::subtitle(const QString &text)
{
    return new RowText(text, &BuildContextExtension::listSubtitleStyle);
}

void RowText::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    setAccessibleName(_text);
    refresh();
    // Another text may take another number of lines: the layout the text
    // is in measures it again.
    updateGeometry();
}

// Style, scale and direction are read anew for each request, so a refresh() is enough to take up a
// change in any of them.
TextBlock::Request RowText::request() const
{
    return {.text = _text,
            .style = _style(look().theme()),
            .textScale = look().textScale(),
            .maxLines = _maxLines,
            .ellipsis = _ellipsis,
            .direction = layoutDirection()};
}

void RowText::changeEvent(QEvent *event)
{
    // The direction is part of the request, so a block laid out for the old one is stale.
    if (event->type() == QEvent::LayoutDirectionChange)
        refresh();
    TextBlockView::changeEvent(event);
}

ListHeader::ListHeader(const QString &title, QList<QWidget *> actions, std::optional<QMarginsF> padding,
                       QWidget *parent)
    : View(parent)
    , _title(new RowText(title, &BuildContextExtension::sectionHeaderStyle, 2))
    , _padding(padding.value_or(listHeaderPadding()))
    , _row(new QHBoxLayout(this))
{
    _row->setContentsMargins(_padding.toMargins());
    // This spacing is the gap between the title and the group of actions, and what titleGap()
    // reports; the actions keep their own gap of 4 in a nested layout.
    _row->setSpacing(actions.isEmpty() ? 0 : 12);
    _row->addWidget(_title, 1, Qt::AlignVCenter);
    if (!actions.isEmpty()) {
        auto *packed = new QHBoxLayout;
        packed->setContentsMargins(0, 0, 0, 0);
        packed->setSpacing(4);
        for (QWidget *action : actions)
            packed->addWidget(action, 0, Qt::AlignVCenter);
        _row->addLayout(packed);
    }
}

int ListHeader::titleGap() const
{
    return _row->spacing();
}

ListFooter::ListFooter(const QString &footer, QWidget *parent)
    : View(parent)
{
    const auto style = [](const ui::ThemeContext &theme) {
        // The height is a factor of the font size: at size 13 it makes lines of 18.
        return theme.textTheme.bodySmall.adjustSize(1)
            .withHeight(18.0 / 13.0)
            .withColor(ui::toQColor(theme.colorScheme.onSurfaceVariant));
    };
    // No line limit and no ellipsis: a footer wraps to as many lines as it needs.
    _text = new RowText(footer, style, std::nullopt, false);
    auto *column = new QVBoxLayout(this);
    const double side = NumExt::mAp(16);
    column->setContentsMargins(QMarginsF(side, NumExt::mAp(8), side, 0).toMargins());
    column->addWidget(_text);
}

// One states controller is shared three ways: the scope offers it to the tile inside, the tile
// reports press and focus to it, and the separator hides its line by it.
SeparatedListRow::SeparatedListRow(QWidget *row, bool separated, QWidget *parent)
    : View(parent)
    , _states(std::make_shared<ui::WidgetStatesController>())
    , _row(row)
{
    new SeparatedListRowStates(this, _states);
    listsection::bareColumn(this)->addWidget(row);
    _separator = new RowSeparator(this, row, _states);
    _separator->setSeparated(separated);
    _separator->setEndIndent(0);
}

// Null when `reader` stands in no separated row. A ListTile given that null waits for the scope
// instead.
std::shared_ptr<ui::WidgetStatesController> SeparatedListRow::statesOf(QWidget *reader)
{
    const SeparatedListRowStates *scope = SeparatedListRowStates::dependOn(reader);
    return scope ? scope->value() : nullptr;
}

ListTile::ListTile(ListTileOptions options, QWidget *parent)
    : Control(parent)
    , _options(std::move(options))
{
    // A controller handed in wins and the scope is not consulted; DecorationListItem relies on
    // this to keep its tile apart from an enclosing flat row.
    if (_options.states)
        setStatesController(_options.states);
    else
        onScope<SeparatedListRowStates>([this](const std::shared_ptr<ui::WidgetStatesController> &states) {
            setStatesController(states);
        });
    setActive(bool(_options.onTap));
    // Lets the separator of the enclosing row find where its line starts; a tile without a title
    // passes null, which is ignored.
    RowSeparatorStart::mark(_options.title);

    _row = new QHBoxLayout(this);
    QHBoxLayout *row = _row;
    applyPadding();
    row->setSpacing(0);
    if (_options.leading) {
        row->addWidget(_options.leading, 0, Qt::AlignVCenter);
        row->addSpacing(int(std::lround(_options.titleGap.value_or(16))));
    }
    auto *texts = new QVBoxLayout;
    const int textPadding = int(std::lround(_options.minTextPadding));
    texts->setContentsMargins(0, textPadding, 0, textPadding);
    texts->setSpacing(0);
    // This stretch and its twin below the texts keep them vertically centred when the tile is
    // taller than they are.
    texts->addStretch(1);
    if (_options.title)
        texts->addWidget(_options.title);
    if (_options.subtitle)
        texts->addWidget(_options.subtitle);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    if (_options.trailing) {
        row->addSpacing(16);
        row->addWidget(_options.trailing, 0, Qt::AlignVCenter);
    }
    setMinimumHeight(int(std::lround(_options.minHeight)));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// The padding is given for left-to-right text. Layout margins are not mirrored by Qt, so left and
// right are swapped here: 16 and 8 become 8 and 16.
void ListTile::applyPadding()
{
    QMarginsF padding = _options.padding.value_or(QMarginsF(16, 0, 16, 0));
    if (layoutDirection() == Qt::RightToLeft)
        padding = QMarginsF(padding.right(), padding.top(), padding.left(), padding.bottom());
    _row->setContentsMargins(padding.toMargins());
}

void ListTile::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        applyPadding();
    Control::changeEvent(event);
}

QSize ListTile::sizeHint() const
{
    QSize hint = Control::sizeHint();
    hint.setHeight(std::max(hint.height(), int(std::lround(_options.minHeight))));
    return hint;
}

QSize ListTile::minimumSizeHint() const
{
    QSize hint = Control::minimumSizeHint();
    hint.setHeight(std::max(hint.height(), int(std::lround(_options.minHeight))));
    return hint;
}

// Texts that wrap at a small width may make the tile taller than minHeight, but it never gets
// lower.
int ListTile::heightForWidth(int width) const
{
    return std::max(Control::heightForWidth(width), int(std::lround(_options.minHeight)));
}

void ListTile::activate()
{
    if (_options.onTap)
        _options.onTap();
    Control::activate();
}

void ListTile::paintEvent(QPaintEvent *)
{
    // A tile inside a DecorationListItem has no onTap, since the card takes the press, and so
    // paints no second state layer over it.
    if (!_options.onTap)
        return;
    const ui::WidgetStates states = widgetStates();
    double alpha = 0;
    // The order ranks the states: a tile both pressed and hovered gets 0.1, not the sum.
    if (states.pressed())
        alpha = 0.1;
    else if (states.focused())
        alpha = 0.1;
    else if (states.hovered())
        alpha = 0.08;
    if (alpha == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), ColorExtension::withAlpha(look().color(&colour::ColorScheme::onSurface), alpha));
}

// The card takes the tap and shares _states with the separator, so pressing the card hides the
// line below it. The scope callbacks store what they are told and leave it to refresh() to apply
// it.
DecorationListItem::DecorationListItem(DecorationListItemOptions options, QWidget *parent,
                                       const SettingsRowStyle &st)
    : View(parent)
    , _st(st)
    , _options(std::move(options))
    , _states(std::make_shared<ui::WidgetStatesController>())
    , _leadingInert(_options.leading && _options.leading->testAttribute(Qt::WA_TransparentForMouseEvents))
{
    // The tile gets a states controller of its own and no onTap, so it neither reacts to taps nor
    // joins the states of an enclosing SeparatedListRow.
    _tile = new ListTile({.leading = _options.leading,
                          .title = _options.title,
                          .subtitle = _options.subtitle,
                          .trailing = new SortableTrailing(_options.trailing),
                          .padding = _options.padding.value_or(QMarginsF(16, 0, 16, 0)),
                          .titleGap = _options.titleGap,
                          .minTextPadding = _options.minTextPadding.value_or(10),
                          .minHeight = _st.minHeight,
                          .states = std::make_shared<ui::WidgetStatesController>()});
    _card = new CommonCard({.type = CommonCardType::filled,
                            .onPressed = _options.onTap,
                            .padding = QMarginsF(),
                            .shape = cornerShape(),
                            .interactionStates = _states,
                            .isSelected = _options.selected,
                            .isError = _options.invalid},
                           _tile);
    listsection::bareColumn(this)->addWidget(_card);
    _separator = new RowSeparator(this, _card, _states);
    _separator->setEndIndent(_st.endIndent);

    onScope<ItemPositionProvider>(
        [this](const ItemPosition &position) {
            _position = position;
            refresh();
        },
        ItemPosition::startAndEnd);
    onScope<SortableItemScope>(
        [this](const SortableItemRecord &record) {
            _sorting = record.isSorting;
            refresh();
        },
        SortableItemRecord{});
    onScope<ProxyDecoratorProvider>([this](const double &lift) {
        // Once set, the row counts as a lifted copy even at a lift of 0, because the code tests
        // whether _proxy has a value and not how large it is.
        _proxy = std::clamp(lift, 0.0, 1.0);
        refresh();
    });
    refresh();
}

DecorationListItem::~DecorationListItem() = default;

ui::BorderRadius DecorationListItem::cornerShape() const
{
    const bool atStart = _position == ItemPosition::start || _position == ItemPosition::startAndEnd;
    const bool atEnd = _position == ItemPosition::end || _position == ItemPosition::startAndEnd;
    ui::BorderRadius shape
        = AppRadius::vertical(atStart ? _st.radius : 0, atEnd ? _st.radius : 0);
    if (_proxy) {
        // The lifted copy is clipped to 24 × lift on every corner.
        const double lifted = _st.radius * *_proxy;
        shape = {std::max(shape.topLeft, lifted), std::max(shape.topRight, lifted),
                 std::max(shape.bottomLeft, lifted), std::max(shape.bottomRight, lifted)};
    }
    return shape;
}

// The one place that carries position, sorting, lift and options over to the card and the
// separator. It sets everything from the stored fields, so it can run at any time and in any order
// of changes.
void DecorationListItem::refresh()
{
    if (!_card)
        return;
    const bool atEnd = _position == ItemPosition::end || _position == ItemPosition::startAndEnd;
    _card->setShape(cornerShape());
    // A readOnly row that has an onTap still answers; while sorting no row does.
    _card->setReadOnly(_sorting || (_options.readOnly && !_options.onTap));
    // A lifted copy must not run the row's action, so it gets an empty function.
    _card->setOnPressed(_proxy ? std::function<void()>() : _options.onTap);
    // While sorting the leading widget lets the mouse through. Afterwards it goes back to what it
    // was on arrival, which _leadingInert remembers.
    if (_options.leading)
        _options.leading->setAttribute(Qt::WA_TransparentForMouseEvents, _sorting || _leadingInert);
    // The last row of a block has nothing below to be parted from, and a lifted copy floats free
    // of its neighbours.
    _separator->setSeparated(!_proxy && !atEnd);
    _separator->setEmphasized(_options.selected || _options.invalid);
    update();
}

void DecorationListItem::setSelected(bool selected)
{
    if (selected == _options.selected)
        return;
    _options.selected = selected;
    _card->setSelected(selected);
    // The card has its new look already; this passes the change on to the separator, which hides
    // its line beside a selected row.
    refresh();
}

void DecorationListItem::setInvalid(bool invalid)
{
    if (invalid == _options.invalid)
        return;
    _options.invalid = invalid;
    _card->setError(invalid);
    refresh();
}

void DecorationListItem::setOnTap(std::function<void()> onTap)
{
    _options.onTap = std::move(onTap);
    // The new callback goes to the card, and read-only is worked out again as it depends on
    // whether there is one.
    refresh();
}

// Gives a flat section as loose widgets, header first, for the caller to place in a column.
// Without rows there is no header either. Of three rows the first two get a line.
QList<QWidget *> generateSection(const QList<QWidget *> &rows, const QString &title, bool isFirst)
{
    if (rows.isEmpty())
        return {};
    QMarginsF padding = listHeaderPadding();
    if (isFirst)
        padding.setTop(NumExt::ap(8));
    QList<QWidget *> section{new ListHeader(title, {}, padding)};
    for (int i = 0; i < rows.size(); ++i)
        section.append(new SeparatedListRow(rows[i], i + 1 < rows.size()));
    return section;
}

ItemPosition itemPositionOf(int index, int count)
{
    // Tested first because a lone row is both index 0 and the last index. `index` must lie in 0 to
    // count - 1.
    if (count == 1)
        return ItemPosition::startAndEnd;
    if (index == count - 1)
        return ItemPosition::end;
    if (index == 0)
        return ItemPosition::start;
    return ItemPosition::middle;
}

// Gives a view without a parent in every case; without rows it is empty, and title and footer are
// left out.
ui::View *generateSectionV3(const QList<QWidget *> &rows, const std::optional<QString> &title,
                            const std::optional<QString> &footer)
{
    auto *section = new ui::View;
    QVBoxLayout *column = listsection::bareColumn(section);
    if (rows.isEmpty())
        return section;
    if (title)
        column->addWidget(new ListHeader(*title));
    // The rows get a column of their own, apart from header and footer, so that a separator
    // looking for the next row walks among rows.
    auto *block = new ui::View;
    QVBoxLayout *blockColumn = listsection::bareColumn(block);
    for (int i = 0; i < rows.size(); ++i)
        blockColumn->addWidget(new listsection::PositionedRow(rows[i], itemPositionOf(i, int(rows.size()))));
    column->addWidget(block);
    if (footer)
        column->addWidget(new ListFooter(*footer));
    return section;
}

// What the behaviours need to act. Each factory fills in the fields of its own behaviour and
// leaves the rest at their defaults.
struct ListItem::Action
{
    PageBuilder page;
    ListItemOpen open;
    ListItemInput input;
    std::function<void(bool)> onToggle;
    // The value a toggle row starts from; setValue() changes it, and a tap on the row reports its
    // opposite without storing it.
    bool value = false;
    QVariant radioValue;
    std::function<void()> onRadioTap;
    QString dialogTitle;
    QStringList texts;
    // -1 matches no index, so no option is marked as the current one.
    int current = -1;
    std::function<void(int)> onChosen;
};

namespace listitem {

// The arguments are taken by value because the coroutine goes on after the dialog closes, when the
// caller's objects may be gone.
QCoro::Task<> askInput(QPointer<QWidget> context, ListItemInput input)
{
    auto *dialog = new InputDialog({.title = input.dialogTitle,
                                    .value = input.value,
                                    .suffixText = input.suffixText,
                                    .resetValue = input.resetValue,
                                    .validator = input.validator,
                                    .inputRules = TextInputLimits::limit(input.maxLength)});
    const std::optional<QString> text = co_await showCommonDialog<QString>(dialog, context.data());
    // Called for a dialog closed without a result too, with an empty optional; the callback has to
    // tell the two apart.
    if (input.onChanged)
        input.onChanged(text);
}

QCoro::Task<> askOption(QPointer<QWidget> context, QString title, QStringList texts, int current,
                        std::function<void(int)> onChosen)
{
    // The dialog works on indices and uses the texts just as labels, so two options with the same
    // text stay distinct.
    QList<int> indices;
    for (int i = 0; i < texts.size(); ++i)
        indices.append(i);
    auto *dialog = new OptionsDialog<int>(title, indices, current, [texts](const int &i) { return texts.at(i); });
    const std::optional<int> chosen = co_await showCommonDialog<int>(dialog, context.data());
    if (chosen && onChosen)
        onChosen(*chosen);
}

QCoro::Task<> openExtend(QPointer<QWidget> context, SheetBuilder builder, ListItemOpen open)
{
    const std::any result =
        co_await sheets::showExtend(context.data(), std::move(builder), ExtendProps{.forceFull = open.forceFull});
    // The page may outlive its row (a layout change builds the rows anew):
    // what the row handed in may be gone with it.
    if (context && open.onChanged)
        open.onChanged(result);
}

// The page of an open row, placed under the sheet's or page's parent.
SheetBuilder pageBuilder(ListItem::PageBuilder page)
{
    // Runs `page` anew for each sheet that is opened. It must not give null, as the result is used
    // at once.
    return [page = std::move(page)](QWidget *parent) {
        QWidget *built = page();
        built->setParent(parent);
        return built;
    };
}

} // namespace listitem

ListItem::ListItem(ListItemContent content, QWidget *parent)
    : ListItem(std::move(content), Behaviour::plain, std::make_shared<Action>())
{
    // The private constructor knows no parent, so the row is placed after its first build.
    if (parent)
        setParent(parent);
}

ListItem::ListItem(ListItemContent content, Behaviour behaviour, std::shared_ptr<Action> action)
    : _content(std::move(content))
    , _behaviour(behaviour)
    , _action(std::move(action))
{
    setFocusPolicy(Qt::NoFocus);
    if (_behaviour == Behaviour::toggle) {
        auto *toggle = new CommonSwitch(_action->value, [this](bool value) {
            if (_action->onToggle)
                _action->onToggle(value);
        });
        _toggle = toggle;
        // Takes the trailing place, so the switch is laid out, released and rebuilt like any other
        // content widget.
        _content.trailing = toggle;
    } else if (_behaviour == Behaviour::radio) {
        auto *radio = new CommonRadio(false, [this](bool) {
            // The group decides what a choice does; alone, the row's tap.
            if (RadioGroup *group = RadioGroup::nearest(this); group && group->value().onChanged)
                group->value().onChanged(_action->radioValue);
            else if (_action->onRadioTap)
                _action->onRadioTap();
        });
        // The row takes the focus, never the radio.
        radio->setActiveFocusPolicy(Qt::NoFocus);
        radio->setFocusPolicy(Qt::NoFocus);
        // The whole row is the target: a press on the radio is the row's, so
        // the selected choice answers again too.
        radio->setAttribute(Qt::WA_TransparentForMouseEvents);
        _toggle = radio;
        _content.leading = radio;
        onScope<RadioGroup>([this](const RadioGroupValue &group) {
            // An empty group value selects nothing, even for a row whose own value is empty as
            // well.
            _toggle->setValue(group.value.isValid() && group.value == _action->radioValue);
        });
    }
    // The row owns its content from here on; build() then hands the widgets to a tile.
    for (QWidget *part : {_content.leading, _content.title, _content.subtitle, _content.trailing}) {
        if (part)
            part->setParent(this);
    }
    // A flat section's row shares its states with the line below it; the
    // row learns of it when it is placed there.
    onScope<SeparatedListRowStates>([this](const std::shared_ptr<ui::WidgetStatesController> &states) {
        // A card keeps the states it shares with its own separator, so the scope's are passed to a
        // bare tile alone.
        if (_tile && !_card)
            _tile->setStatesController(states);
    });
    if (_behaviour == Behaviour::open) {
        // The form of an open row follows the layout; an open page keeps its
        // row until it closes.
        onScope<ui::ViewSizeScope>([this](const QSizeF &) {
            // _builtNarrow is empty until the first build, so a size that arrives during
            // construction changes nothing.
            if (_builtNarrow && *_builtNarrow != narrowLayout() && !(_container && _container->route()))
                build();
        });
    }
    onScope<ItemPositionProvider>([this](const ItemPosition &position) {
        if (_position == position)
            return;
        const bool wasCard = _position.has_value();
        _position = position;
        // The first position turns a flat tile into a card, which needs a rebuild. Later ones
        // reach the card through its own ItemPositionProvider callback.
        if (!wasCard)
            build();
    });
    // Builds before the row has a place, so that its size hints mean something from the start.
    build();
}

ListItem::~ListItem() = default;

ListItem *ListItem::open(QWidget *title, PageBuilder page, ListItemOpen open, QWidget *leading, QWidget *subtitle)
{
    auto action = std::make_shared<Action>();
    action->page = std::move(page);
    action->open = std::move(open);
    return new ListItem({.leading = leading, .title = title, .subtitle = subtitle}, Behaviour::open,
                        std::move(action));
}

ListItem *ListItem::input(QWidget *title, QWidget *subtitle, ListItemInput input, QWidget *leading)
{
    auto action = std::make_shared<Action>();
    action->input = std::move(input);
    return new ListItem({.leading = leading, .title = title, .subtitle = subtitle}, Behaviour::input,
                        std::move(action));
}

ListItem *ListItem::toggle(QWidget *title, bool value, std::function<void(bool)> onChanged, QWidget *leading,
                           QWidget *subtitle)
{
    auto action = std::make_shared<Action>();
    action->value = value;
    action->onToggle = std::move(onChanged);
    return new ListItem({.leading = leading, .title = title, .subtitle = subtitle, .padding = QMarginsF(16, 0, 8, 0)},
                        Behaviour::toggle, std::move(action));
}

ListItem *ListItem::radio(QWidget *title, QVariant value, std::function<void()> onTap, QWidget *trailing)
{
    auto action = std::make_shared<Action>();
    action->radioValue = std::move(value);
    action->onRadioTap = std::move(onTap);
    return new ListItem({.title = title, .trailing = trailing, .padding = QMarginsF(12, 0, 16, 0), .titleGap = 8},
                        Behaviour::radio, std::move(action));
}

ListItem *ListItem::optionsByIndex(QWidget *title, QWidget *subtitle, QWidget *leading, QString dialogTitle,
                                   QStringList texts, int currentIndex, std::function<void(int)> onChosen)
{
    auto action = std::make_shared<Action>();
    action->dialogTitle = std::move(dialogTitle);
    action->texts = std::move(texts);
    action->current = currentIndex;
    action->onChosen = std::move(onChosen);
    return new ListItem({.leading = leading, .title = title, .subtitle = subtitle}, Behaviour::options,
                        std::move(action));
}

// For rows that are no toggle the value is stored and nothing on screen changes.
void ListItem::setValue(bool value)
{
    _action->value = value;
    if (_behaviour == Behaviour::toggle && _toggle)
        _toggle->setValue(value);
}

void ListItem::tap()
{
    switch (_behaviour) {
    case Behaviour::plain:
        if (_content.onTap)
            _content.onTap();
        break;
    case Behaviour::open:
        // The container exists in the narrow layout, where the row itself opens into the page. In
        // the wide layout the page comes in a sheet.
        if (_container)
            _container->openContainer();
        else
            cells::spawn(listitem::openExtend(this, listitem::pageBuilder(_action->page), _action->open),
                         QStringLiteral("opening a page"));
        break;
    case Behaviour::input:
        cells::spawn(listitem::askInput(this, _action->input), QStringLiteral("an input dialog"));
        break;
    case Behaviour::options:
        cells::spawn(listitem::askOption(this, _action->dialogTitle, _action->texts, _action->current,
                                         _action->onChosen),
                     QStringLiteral("an options dialog"));
        break;
    case Behaviour::toggle:
        // A tap beside the switch reports the opposite of the stored value: false gives
        // onToggle(true). A press on the switch reports through the same callback.
        if (_action->onToggle)
            _action->onToggle(!_action->value);
        break;
    case Behaviour::radio:
        if (_action->onRadioTap)
            _action->onRadioTap();
        break;
    }
}

// A std::logic_error from the query counts as not narrow, so build() can go ahead with the wide
// form.
bool ListItem::narrowLayout() const
{
    try {
        return ui::isMobileView(this);
    } catch (const std::logic_error &) {
        return false;
    }
}

// The parts are children of the tile by now and would be deleted with it. Taking them back first
// lets the next tile use them again.
void ListItem::releaseParts()
{
    for (QWidget *part : {_content.leading, _content.title, _content.subtitle, _content.trailing}) {
        if (part)
            part->setParent(this);
    }
}

// A known position decides for the card. The card takes its minimum height from its row style, not
// from the content's minHeight, which applies to the flat tile.
QWidget *ListItem::buildTile(std::function<void()> onTap)
{
    if (_position) {
        _card = new DecorationListItem({.title = _content.title,
                                        .subtitle = _content.subtitle,
                                        .leading = _content.leading,
                                        .trailing = _content.trailing,
                                        .titleGap = _content.titleGap,
                                        .padding = _content.padding.value_or(QMarginsF(16, 0, 16, 0)),
                                        .onTap = std::move(onTap)});
        // The card's tile is kept as well, so _tile is set in both forms, and _card tells them
        // apart.
        _tile = _card->tile();
        return _card;
    }
    _tile = new ListTile({.leading = _content.leading,
                          .title = _content.title,
                          .subtitle = _content.subtitle,
                          .trailing = _content.trailing,
                          .padding = _content.padding.value_or(QMarginsF(16, 0, 16, 0)),
                          .titleGap = _content.titleGap,
                          .minTextPadding = _content.minTextPadding,
                          .minHeight = _content.minHeight.value_or(56),
                          .onTap = std::move(onTap),
                          .states = SeparatedListRow::statesOf(this)});
    return _tile;
}

// Outermost first: the container holds the card or tile, and the card holds the tile. Deleting or
// resizing the result therefore covers all of them.
QWidget *ListItem::inner() const
{
    if (_container)
        return _container;
    if (_card)
        return _card;
    return _tile;
}

void ListItem::build()
{
    const bool narrow = _behaviour == Behaviour::open && narrowLayout();
    if (inner()) {
        // The order matters: release the parts, delete the old widget, then clear all three
        // pointers, since inner() would otherwise hand out one that is gone.
        releaseParts();
        delete inner();
        _tile = nullptr;
        _card = nullptr;
        _container = nullptr;
    }
    _builtNarrow = narrow;
    // The tap function is copied into tiles and the container; the guarded pointer makes a late
    // call do nothing once the row is gone.
    QPointer<ListItem> self(this);
    const std::function<void()> onTap = [self] {
        if (self)
            self->tap();
    };
    QWidget *built = nullptr;
    if (narrow) {
        // Page and callback are copied out of the action, so an open page can be built and can
        // report its result without reading the row.
        const PageBuilder page = _action->page;
        const auto onChanged = _action->open.onChanged;
        _container = new ui::OpenContainer(
            [this, onTap](const ui::OpenContainer::Open &) { return buildTile(onTap); },
            [page](const ui::OpenContainer::Close &) { return page(); },
            {.onClosed =
                 [onChanged](const std::any &result) {
                     if (onChanged)
                         onChanged(result);
                 },
             .duration = std::chrono::milliseconds(300)},
            this);
        built = _container;
    } else {
        built = buildTile(onTap);
        built->setParent(this);
    }
    // The row has no layout, so it places its content by hand, here and in resizeEvent().
    built->setGeometry(rect());
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    built->show();
    // The size hints come from the content just replaced, so the surrounding layout has to ask
    // again.
    updateGeometry();
}

bool ListItem::event(QEvent *event)
{
    // The row may have been built before it had a place, or the layout may have changed while it
    // was hidden. The form is checked again before it appears, unless its page is open.
    if (event->type() == QEvent::Show && _behaviour == Behaviour::open && _builtNarrow != narrowLayout()
        && !(_container && _container->route()))
        build();
    return View::event(event);
}

QSize ListItem::sizeHint() const
{
    QWidget *w = inner();
    return w ? w->sizeHint() : QSize();
}

QSize ListItem::minimumSizeHint() const
{
    QWidget *w = inner();
    return w ? w->minimumSizeHint() : QSize();
}

int ListItem::heightForWidth(int width) const
{
    QWidget *w = inner();
    if (!w)
        return 0;
    // Content whose height doesn't depend on its width answers with its size hint, so a layout can
    // ask any row in the same way.
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}

void ListItem::resizeEvent(QResizeEvent *)
{
    if (QWidget *w = inner())
        w->setGeometry(rect());
}

void ListItem::paintEvent(QPaintEvent *)
{
    // The background belongs to flat rows; behind a card it would show at the rounded corners.
    if (!_content.background || _card)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), *_content.background);
}
