/*
 * Assembles list sections and their rows from widgets the caller supplies, nesting them in box
 * layouts that take over their parenting. State reaches a row from above through scopes: a slot
 * publishes the row's place, and a separated row publishes a states controller that the tile
 * inside adopts. Scopes are attached before the row is added, so they already exist when the row
 * gains its new ancestor. A card row stores its place, sort mode and drag lift as they arrive and
 * recomputes its whole look from them in one refresh.
 */
#include "app/widgets/list.h"

#include "app/common/ui/layout_constants.h"
#include "app/common/ui/page_scopes.h"
#include "app/common/ui/text_scale.h"
#include "app/widgets/card.h"
#include "app/widgets/inherited.h"
#include "app/widgets/list/row_separator.h"
#include "app/widgets/sortable.h"
#include "platform/ui/colors.h"
#include "platform/ui/look_styles.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace listsection {

// A row's slot in a grouped section, carrying its place down.
class PositionedRow final : public ui::View
{
public:
    // The provider is created before the row enters the layout, which reparents the row under this
    // slot and so under the provided place.
    PositionedRow(QWidget *row, ItemPosition position)
    {
        new ItemPositionProvider(this, position);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(row);
    }
};

// The host must not have a layout yet, since a Qt widget accepts only one. The host owns the
// returned layout.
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
    // Presses fall through the text to the row or card beneath, so the whole row reacts.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    refresh();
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
    // Equal text returns early and costs no new layout of the text.
    if (text == _text)
        return;
    _text = text;
    refresh();
}

// The style is resolved from the theme on each call instead of being stored, so a later request
// picks up a changed theme or text scale.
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
    // The direction is part of the request, so a flip needs a fresh one. The base still receives
    // every event.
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
    _row->setSpacing(actions.isEmpty() ? 0 : 12);
    // The stretch of 1 gives the title all spare width, which pushes the actions to the end.
    _row->addWidget(_title, 1, Qt::AlignVCenter);
    if (!actions.isEmpty()) {
        // The actions get a layout of their own so that the two gaps stay apart: with a title and
        // two actions there is 12 before the first action and 4 between the two.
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
        return theme.textTheme.bodySmall.adjustSize(1)
            .withHeight(18.0 / 13.0)
            .withColor(ui::toQColor(theme.colorScheme.onSurfaceVariant));
    };
    // With no line limit and no ellipsis, a long note is shown in full.
    _text = new RowText(footer, style, std::nullopt, false);
    auto *column = new QVBoxLayout(this);
    const double side = NumExt::mAp(16);
    column->setContentsMargins(QMarginsF(side, NumExt::mAp(8), side, 0).toMargins());
    column->addWidget(_text);
}

SeparatedListRow::SeparatedListRow(QWidget *row, bool separated, QWidget *parent)
    : View(parent)
    , _states(std::make_shared<ui::WidgetStatesController>())
    , _row(row)
{
    // One controller goes to both the scope and the separator below, which is how a state of the
    // tile reaches the line. It is published even when no line is wanted.
    new SeparatedListRowStates(this, _states);
    listsection::bareColumn(this)->addWidget(row);
    _separator = new RowSeparator(this, row, _states);
    _separator->setSeparated(separated);
    _separator->setEndIndent(0);
}

std::shared_ptr<ui::WidgetStatesController> SeparatedListRow::statesOf(QWidget *reader)
{
    const SeparatedListRowStates *scope = SeparatedListRowStates::dependOn(reader);
    return scope ? scope->value() : nullptr;
}

ListTile::ListTile(ListTileOptions options, QWidget *parent)
    : Control(parent)
    , _options(std::move(options))
{
    // A controller in the options wins and no scope is watched. Otherwise the tile takes whatever
    // controller an enclosing separated row publishes.
    if (_options.states)
        setStatesController(_options.states);
    else
        onScope<SeparatedListRowStates>([this](const std::shared_ptr<ui::WidgetStatesController> &states) {
            setStatesController(states);
        });
    setActive(bool(_options.onTap));
    RowSeparatorStart::mark(_options.title);

    _row = new QHBoxLayout(this);
    QHBoxLayout *row = _row;
    // Needs _row, so it can only run once the layout exists.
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
    // The stretches above and below centre the texts in a taller tile. For a title 20 high with
    // padding 10, the texts take 40 of a 56 high tile and the remaining 16 splits into 8 and 8.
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

// A box layout mirrors the order of its items right to left but not its margins, so the sides are
// swapped here: left 16 and right 8 become left 8 and right 16. The stored options stay
// unmirrored, so repeated calls never swap a swapped value.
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

// Also covers a base result of -1, Qt's answer for no height-for-width: the larger of -1 and 56 is
// 56.
int ListTile::heightForWidth(int width) const
{
    return std::max(Control::heightForWidth(width), int(std::lround(_options.minHeight)));
}

// The tap runs before the base handling, so the tile has to outlive its own callback.
void ListTile::activate()
{
    if (_options.onTap)
        _options.onTap();
    Control::activate();
}

// The first matching state decides and overlays do not add up: a tile both pressed and hovered is
// painted at 0.1, not 0.18. Without a tap nothing is drawn here.
void ListTile::paintEvent(QPaintEvent *)
{
    if (!_options.onTap)
        return;
    const ui::WidgetStates states = widgetStates();
    double alpha = 0;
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

DecorationListItem::DecorationListItem(DecorationListItemOptions options, QWidget *parent)
    : View(parent)
    , _options(std::move(options))
    , _states(std::make_shared<ui::WidgetStatesController>())
{
    // The tile gets a controller of its own, separate from _states, which the card and the
    // separator share. Passing one also keeps the tile from adopting that of an enclosing
    // separated row.
    _tile = new ListTile({.leading = _options.leading,
                          .title = _options.title,
                          .subtitle = _options.subtitle,
                          .trailing = new SortableTrailing(_options.trailing),
                          .padding = _options.padding.value_or(QMarginsF(16, 0, 16, 0)),
                          .titleGap = _options.titleGap,
                          .minTextPadding = _options.minTextPadding.value_or(10),
                          .minHeight = kMinHeight,
                          .states = std::make_shared<ui::WidgetStatesController>()});
    // The corners start from the initial place, startAndEnd, so all four are 24 until a scope
    // reports another place.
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
    _separator->setEndIndent(kEndIndent);

    // The scopes are watched only after the card and separator exist, because each callback ends
    // in refresh(), which uses both.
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
    // No fallback is passed, unlike the two scopes above: _proxy stays empty until a lift is
    // reported, and its presence alone marks the row as a drag copy, even at lift 0.
    onScope<ProxyDecoratorProvider>([this](const double &lift) {
        _proxy = std::clamp(lift, 0.0, 1.0);
        refresh();
    });
    refresh();
}

DecorationListItem::~DecorationListItem() = default;

// The lift can only enlarge a corner. At lift 0.5 a middle row gets 12 on all corners, while a
// start row keeps 24 at the top and gets 12 at the bottom.
ui::BorderRadius DecorationListItem::cornerShape() const
{
    const bool atStart = _position == ItemPosition::start || _position == ItemPosition::startAndEnd;
    const bool atEnd = _position == ItemPosition::end || _position == ItemPosition::startAndEnd;
    ui::BorderRadius shape = AppRadius::vertical(atStart ? kRadius : 0, atEnd ? kRadius : 0);
    if (_proxy) {
        // The lifted copy is clipped to 24 × lift on every corner.
        const double lifted = kRadius * *_proxy;
        shape = {std::max(shape.topLeft, lifted), std::max(shape.topRight, lifted),
                 std::max(shape.bottomLeft, lifted), std::max(shape.bottomRight, lifted)};
    }
    return shape;
}

// Derives everything from the stored fields, so callers update their field first and the order in
// which scopes report does not matter.
void DecorationListItem::refresh()
{
    if (!_card)
        return;
    const bool atEnd = _position == ItemPosition::end || _position == ItemPosition::startAndEnd;
    _card->setShape(cornerShape());
    _card->setReadOnly(_sorting);
    // An empty function takes the tap away from the drag copy; an ordinary row gets its own back.
    _card->setOnPressed(_proxy ? std::function<void()>() : _options.onTap);
    if (_options.leading)
        _options.leading->setAttribute(Qt::WA_TransparentForMouseEvents, _sorting);
    _separator->setSeparated(!_proxy && !atEnd);
    _separator->setEmphasized(_options.selected || _options.invalid);
    update();
}

// The card is told directly because refresh() does not pass the selection on; refresh() then
// updates the line's emphasis, which stays on if the row is still invalid.
void DecorationListItem::setSelected(bool selected)
{
    if (selected == _options.selected)
        return;
    _options.selected = selected;
    _card->setSelected(selected);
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

// The widgets come back without a parent, so the caller must place them in a layout or own them.
// The empty check comes before anything is created. For three rows the separated flags are true,
// true, false.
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

// A single row is tested first because index 0 is then also the last. With a count of 3, the
// indexes 0, 1 and 2 give start, middle and end. The index is expected to lie within the count; it
// is not checked.
ItemPosition itemPositionOf(int index, int count)
{
    if (count == 1)
        return ItemPosition::startAndEnd;
    if (index == count - 1)
        return ItemPosition::end;
    if (index == 0)
        return ItemPosition::start;
    return ItemPosition::middle;
}

// The result has no parent and is never null: without rows it is an empty view, and any title or
// footer is dropped.
ui::View *generateSectionV3(const QList<QWidget *> &rows, const std::optional<QString> &title,
                            const std::optional<QString> &footer)
{
    auto *section = new ui::View;
    QVBoxLayout *column = listsection::bareColumn(section);
    if (rows.isEmpty())
        return section;
    if (title)
        column->addWidget(new ListHeader(*title));
    auto *block = new ui::View;
    QVBoxLayout *blockColumn = listsection::bareColumn(block);
    for (int i = 0; i < rows.size(); ++i)
        blockColumn->addWidget(new listsection::PositionedRow(rows[i], itemPositionOf(i, int(rows.size()))));
    column->addWidget(block);
    if (footer)
        column->addWidget(new ListFooter(*footer));
    return section;
}
