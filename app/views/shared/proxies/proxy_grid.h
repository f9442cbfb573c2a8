#pragma once

// The painted grid of proxy cards that the tab pages and the dashboard's
// group sheet place: a PaintedList whose rows are runs of the cards of one
// group, `columns` cells of equal width 8 px apart between the side
// paddings, one row extent for all, empty cells after the last card of a
// short row.
//
// Each card's live values (selection, pin, description, delay, test phase)
// are read only while its row is in view or one row beside it: a keyed set
// of watching parts follows the rows in view, its results are taken once a
// frame, and only the rectangles of the cards whose values changed are
// repainted. All spinners of the grid run on one clock.
//
// A change of the groups, the card type or the column count rebuilds the
// rows once (a row is a group index and a run, its cards' keys made when
// the row is painted or watched); a change of the paddings alone only moves
// the rows, so an inset that animates costs no rebuild per frame.
//
// A group may lead its cards with a header row, pinned over its cards while
// they scroll under it; another painter draws it (the list layout's group
// headers). The cards of one group can play a horizontal fade-and-slide
// entrance as their rows first come into view.
//
// The grid is one tab stop. The arrow keys move between cards, Right on a
// card enters its delay part, Enter or Space selects on a card and tests on
// a delay part.
//
//   auto *grid = new ProxyGrid(page);
//   grid->setContent({.groups = {{group.name, group.type, group.testUrl, group.all}},
//                     .cardType = type, .columns = columns, .rowExtent = getRowExtent(lines, type)});

#include "app/views/shared/proxies/proxy_card.h"
#include "app/views/shared/proxies/proxy_card_live.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/lists/painted_list.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace cells {
class ProviderContainer;
template <class Key>
class KeyedParts;
} // namespace cells

namespace ui {
class Ticker;
}

class ProxyGridModel;

struct ProxyGridGroup
{
    QString name;
    GroupType type = GroupType::Selector;
    std::optional<QString> testUrl;
    QList<Proxy> proxies;
    // A pinned header row, headerExtent high, before the cards.
    bool header = false;

    friend bool operator==(const ProxyGridGroup &, const ProxyGridGroup &) = default;
};

struct ProxyGridContent
{
    QList<ProxyGridGroup> groups;
    ProxyCardType cardType = ProxyCardType::expand;
    int columns = 2;
    // Left and right of the cells.
    double sidePadding = 16;
    // Above the first row and below the last, scrolled with the rows.
    double topPadding = 0;
    double bottomPadding = 0;
    // The pitch of one row: a card and the 8 px below it.
    double rowExtent = 112;
    // The extent of a header row.
    double headerExtent = 0;

    friend bool operator==(const ProxyGridContent &, const ProxyGridContent &) = default;
};

class ProxyGrid final : public PaintedList
{
public:
    explicit ProxyGrid(QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~ProxyGrid() override;

    void setContent(ProxyGridContent content);
    [[nodiscard]] const ProxyGridContent &content() const { return _content; }

    // Draws the header rows; their parts, tooltips and presses are its own.
    void setHeaderPainter(std::shared_ptr<const PaintedRowPainter> painter);
    [[nodiscard]] const PaintedRowPainter *headerPainter() const { return _headerPainter.get(); }
    [[nodiscard]] bool isHeaderRow(int row) const;
    // The index in the content's groups of the group `row` belongs to; -1
    // for no row.
    [[nodiscard]] int groupOfRow(int row) const;
    // A cards row's run within its group.
    [[nodiscard]] int runOfRow(int row) const;
    // The header row of group `group`; -1 without one.
    [[nodiscard]] int headerRowOf(int group) const;

    // From now on the cards rows of `group` play their entrance as each
    // first comes into view (while motion is not reduced); none plays no new
    // one, and entrances already running finish.
    void setEnteringGroup(std::optional<QString> group);
    [[nodiscard]] const std::optional<QString> &enteringGroup() const { return _enteringGroup; }
    // How the card at `row`, `column` is drawn now; none at rest.
    [[nodiscard]] std::optional<ChildPaint> cellMotion(int row, int column) const;
    // Cards rows whose entrance is running.
    [[nodiscard]] int enteringRows() const { return int(_entering.size()); }

    // The shared busy indicator `elapsed` into its run.
    [[nodiscard]] static SpinnerFrame spinnerAt(std::chrono::microseconds elapsed);

    // Painter parts of the card in `column` and of its delay part.
    [[nodiscard]] static int cardPart(int column) { return 1 + 2 * column; }
    [[nodiscard]] static int delayPart(int column) { return 2 + 2 * column; }
    [[nodiscard]] static int columnOfPart(int part) { return part < 1 ? 0 : (part - 1) / 2; }
    [[nodiscard]] static bool isDelayPart(int part) { return part >= 1 && part % 2 == 0; }

    // The card shown at `row`, `column`; none for an empty cell.
    [[nodiscard]] std::optional<ProxyCardKey> cardAt(int row, int column) const;
    [[nodiscard]] int cardCount(int row) const;
    // The card's cell in the content (canvas) coordinates.
    [[nodiscard]] QRectF cardRect(int row, int column) const;
    // A cell of `content` in a canvas `width` wide, its row's top at `top`.
    [[nodiscard]] static QRectF cellRect(const ProxyGridContent &content, double width, double top, int column,
                                         Qt::LayoutDirection direction);
    // The row and column of the card with this id, or none.
    [[nodiscard]] std::optional<std::pair<int, int>> placeOf(const QString &id) const;
    // What the card shows; none while it is out of view and unread.
    [[nodiscard]] std::optional<ProxyCardContent> contentOf(int row, int column) const;
    // Ids of the cards whose live values are being watched.
    [[nodiscard]] std::size_t watchedCards() const;
    [[nodiscard]] const ProxyCardPainter &cardPainter() const { return _cardPainter; }
    [[nodiscard]] ProxyCardPaint paintOf(const QString &id, const PaintedRowState &state, int column) const;

    // The look the cards are painted with.
    [[nodiscard]] const ui::Look &gridLook() const;

    // What a press or a key does on a part.
    void activatePart(int row, int part);

protected:
    [[nodiscard]] bool rowSeparated(int row) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Place
    {
        int row = 0;
        int column = 0;
        ProxyCardKey key;
    };
    struct Fade
    {
        ProxyCardLive from;
        std::chrono::microseconds start{0};
    };

    [[nodiscard]] cells::ProviderContainer &container();
    [[nodiscard]] static bool sameRows(const ProxyGridContent &a, const ProxyGridContent &b);
    void syncParts(RowExtentIndex::Range range);
    void startEntrances(RowExtentIndex::Range range);
    void liveChanged(const QString &id, const ProxyCardLive &live);
    void repaintDelay(const QString &id);
    void repaintCard(const QString &id);
    void tick();
    void updateTicking();
    bool moveFocus(int key);

    ProxyGridContent _content;
    ProxyGridModel *_model;
    ProxyCardPainter _cardPainter;
    // The watched cards' places and keys.
    QHash<QString, Place> _places;
    // Every card's place, made on the first look-up of a card out of view.
    mutable std::optional<QHash<QString, std::pair<int, int>>> _index;
    QHash<QString, ProxyCardLive> _live;
    QHash<QString, Fade> _fades;
    std::unique_ptr<ui::Ticker> _ticker;
    SpinnerFrame _spinner;
    std::chrono::microseconds _spinStart{0};
    std::shared_ptr<const PaintedRowPainter> _headerPainter;
    std::optional<QString> _enteringGroup;
    // Start of the entrance by row key.
    QHash<QString, std::chrono::microseconds> _entering;
    // Rows of the entering group that have had their entrance.
    QSet<QString> _entered;
    // Last: its parts end before what they write to.
    std::unique_ptr<cells::KeyedParts<QString>> _parts;
};
