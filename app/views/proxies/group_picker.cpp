/*
 * Shows the group names as cards that wrap into centred rows inside a scrolling, titled frame.
 * Height is worked out from the inside out: the wrap measures its rows for a width, the padded
 * view adds its insets, and the picker answers with that sum. setItems replaces the cards and lays
 * everything out again, and a tapped card asks the owner's callback whether the sheet may close.
 */
#include "app/views/proxies/group_picker.h"
#include "app/views/shared/proxies/proxies_style.h"

#include "app/l10n/l10n.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/cards/setting.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include "platform/ui/look/ui_layout.h"
#include "platform/ui/look/look.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

CentredWrap::CentredWrap(double gap, QWidget *parent)
    : ui::View(parent)
    , _gap(gap)
{
}

// Measuring and placing share this one pass, so they agree on the rows. At width 320 and gap 8,
// children 100, 120 and 90 wide and 40 high give a first row of 228 starting at x = 46; the third
// child would make it 326, so it goes alone to x = 115. The height is 40 + 8 + 40 = 88.
int CentredWrap::arrange(int width, bool apply) const
{
    const int gap = int(std::lround(_gap));
    QList<QWidget *> row;
    int rowWidth = 0;
    int rowHeight = 0;
    int y = 0;
    const auto flush = [&] {
        if (row.isEmpty())
            return;
        if (apply) {
            int x = std::max(0, (width - rowWidth) / 2);
            for (QWidget *child : row) {
                const QSize hint = child->sizeHint();
                const int w = std::min(hint.width(), width);
                child->setGeometry(x, y, w, hint.height());
                x += w + gap;
            }
        }
        y += rowHeight + gap;
        row.clear();
        rowWidth = 0;
        rowHeight = 0;
    };
    for (QObject *object : children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // A hidden child takes no room; setItems relies on this for old cards that still wait for
        // their deletion.
        if (!child || child->isHidden())
            continue;
        const QSize hint = child->sizeHint();
        const int w = std::min(hint.width(), width);
        if (!row.isEmpty() && rowWidth + gap + w > width)
            flush();
        rowWidth += (row.isEmpty() ? 0 : gap) + w;
        rowHeight = std::max(rowHeight, hint.height());
        row.append(child);
    }
    flush();
    // Each flushed row adds a gap below it, so the last one is taken off; with no children y is 0
    // and the result stays 0 rather than negative.
    return std::max(0, y - gap);
}

int CentredWrap::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize CentredWrap::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 320;
    return {width, heightForWidth(width)};
}

void CentredWrap::relayout()
{
    arrange(width(), true);
    updateGeometry();
}

void CentredWrap::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    arrange(width(), true);
}

namespace grouppicker {

// The wrap inside the sheet's scroll view, 16 px in from every side.
class PaddedWrap final : public ui::View
{
public:
    PaddedWrap(CentredWrap *wrap, double padding)
        : _wrap(wrap)
        , _padding(int(std::lround(padding)))
        , _top(_padding)
    {
        wrap->setParent(this);
    }

    // The sheet's content top padding stands for the top one.
    void setTop(int top)
    {
        if (top == _top)
            return;
        _top = top;
        updateGeometry();
        // A new top need not change this view's size, so no resize event can be counted on to move
        // the wrap.
        place();
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        return _wrap->heightForWidth(std::max(0, width - 2 * _padding)) + _top + _padding;
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const int width = this->width() > 0 ? this->width() : 360;
        return {width, heightForWidth(width)};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui::View::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        const int inner = std::max(0, width() - 2 * _padding);
        _wrap->setGeometry(_padding, _top, inner, _wrap->heightForWidth(inner));
    }

    CentredWrap *_wrap;
    int _padding;
    int _top;
};

} // namespace grouppicker

GroupPicker::GroupPicker(std::function<bool(const QString &)> onPick, QWidget *parent)
    : ui::View(parent)
    , _onPick(std::move(onPick))
{
    _wrap = new CentredWrap(defaultGroupPicker.gap);
    _padded = new grouppicker::PaddedWrap(_wrap, defaultGroupPicker.padding);
    _scroll = new ScrollView;
    _scroll->setWidget(_padded);
    CommonScaffoldContent content;
    content.title = currentAppLocalizations().proxyGroup();
    _frame = new CommonScaffold(this, _scroll, std::move(content));
}

int GroupPicker::heightForWidth(int width) const
{
    return _padded->heightForWidth(width);
}

QSize GroupPicker::sizeHint() const
{
    return {defaultGroupPicker.dialogWidth, heightForWidth(defaultGroupPicker.dialogWidth)};
}

void GroupPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), look().color(&colour::ColorScheme::surfaceContainerLow));
}

void GroupPicker::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    _frame->setGeometry(rect());
    // Comes after the frame has its geometry, since the padding is read from the scroll view
    // inside it.
    _padded->setTop(qRound(ui::contentTopPadding(_scroll)));
    _scroll->relayout();
}

GroupPicker::~GroupPicker() = default;

void GroupPicker::setItems(QList<GroupPickerItem> items)
{
    if (items == _items && !_cards.isEmpty())
        return;
    _items = std::move(items);
    // Later: a tap on a card may be what changed the items.
    for (SettingTextCard *card : std::as_const(_cards)) {
        card->hide();
        card->deleteLater();
    }
    _cards.clear();
    for (const GroupPickerItem &item : std::as_const(_items)) {
        // The tap handler keeps its own copy of the name, as _items may be replaced while the card
        // still exists.
        const QString name = item.name;
        auto *card = new SettingTextCard(name, item.selected, [this, name] {
            if (!_onPick || !_onPick(name))
                return;
            // Pops only while this sheet's route is the current one, so a route opened above it is
            // left alone.
            if (ui::Route *route = ui::Route::of(this); route && route->isCurrent())
                route->navigator()->pop(true);
        }, _wrap);
        // A child added to a visible parent stays hidden until it is shown, and arrange would skip
        // it.
        card->show();
        _cards.append(card);
    }
    _wrap->relayout();
    _padded->updateGeometry();
    _scroll->relayout();
}
