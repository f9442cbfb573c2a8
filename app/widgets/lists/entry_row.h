#pragma once

// One editable row of a list (the rows of a custom profile's pages, the hot
// keys page): a title over a detail line, a leading part and the row's end
// with its actions, on a DecorationListItem card row.
//
// The row takes its parts once (setParts; again where the end changes
// kind) and then plain content: what a reader hears of it, its place in the
// section, whether it is selected, invalid or tappable. Its intent is the
// tap (a press, or Space and Enter while it has the focus); the actions at
// its end report their own. To readers the row is a button named by its
// title and described by its detail; a selectable row reports whether it
// is selected.
//
//   auto *row = new EntryRow({.onTap = [this] { open(); }}, EntryPlace::own);
//   row->setParts({.title = title, .detail = detail, .trailing = EntryRow::endOf({issues, check})});
//   row->setEntry({.name = name, .description = type, .position = position, .selected = false});

#include "app/enum/ui_enums.h"

#include "platform/ui/controls/view.h"

#include <QList>
#include <QMarginsF>
#include <QString>

#include <functional>
#include <optional>

class DecorationListItem;
class ItemPositionProvider;

struct EntryRowContent
{
    // What a reader hears: the row's name (its title) and its detail.
    QString name;
    QString description;
    // The row's place in its section; read only by a row that owns its
    // place (EntryPlace::own).
    ItemPosition position = ItemPosition::startAndEnd;
    // None: the row is not one that can be selected.
    std::optional<bool> selected;
    bool invalid = false;
    // A row that takes no tap keeps its enabled colours.
    bool tappable = true;

    friend bool operator==(const EntryRowContent &, const EntryRowContent &) = default;
};

struct EntryRowIntents
{
    std::function<void()> onTap;
};

// The widgets the row shows; it takes them over.
struct EntryRowParts
{
    QWidget *title = nullptr;
    QWidget *detail = nullptr;
    QWidget *leading = nullptr;
    QWidget *trailing = nullptr;
    std::optional<QMarginsF> padding;
};

// Where a row's place in its section comes from: the section around it, or
// its own content (a row of a reorderable list, whose place changes as it
// moves).
enum class EntryPlace { section, own };

class EntryRow : public ui::View
{
public:
    explicit EntryRow(EntryRowIntents intents, EntryPlace place = EntryPlace::section, QWidget *parent = nullptr);
    ~EntryRow() override;

    // Builds the card row from `parts`; again, it replaces the one it had
    // and keeps the content.
    void setParts(EntryRowParts parts);
    void setEntry(const EntryRowContent &content);
    [[nodiscard]] const EntryRowContent &entry() const { return _entry; }
    // The content with `position` as the row's place.
    void setPosition(ItemPosition position);

    [[nodiscard]] DecorationListItem *item() const { return _item; }

    // `parts` side by side, `spacing` apart, for the row's end.
    [[nodiscard]] static QWidget *endOf(const QList<QWidget *> &parts, int spacing = 0,
                                        Qt::Alignment alignment = {});
    // Shows or hides `part` of the row's end (made by endOf) and tells the
    // slot around the end when it came or went: the slot places the end by
    // its size hint when it is placed and hears of no later change, or a
    // fading end would be cut.
    void showEndPart(QWidget *part, bool shown);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyEntry();
    [[nodiscard]] std::function<void()> tapOf(bool taps);

    EntryRowIntents _intents;
    EntryRowContent _entry;
    ItemPositionProvider *_position = nullptr;
    DecorationListItem *_item = nullptr;
    // Whether the card row takes a tap now.
    bool _taps = true;
};
