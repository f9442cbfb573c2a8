#pragma once

// The painted header card of one group in the proxies list: a filled card
// 16 px in from the sides, as high as the geometry's header, holding 10 px
// in from its edges
//
//   [icon] name                          [crosshair|lightning] [chevron]
//          selected proxy                             (or) Type [chevron]
//
// - The icon follows the icon style: a tile on the secondary container
//   (filled), the bare picture in the primary colour (plain), or a 4 px
//   blank (hidden). The picture is handed in; without one the group's
//   monogram shows.
// - While expanded, a compact tonal pill holds "Scroll to selected" and
//   "Delay test" (a spinner, and no press, while the group is tested); while
//   collapsed the group's type shows instead.
// - The expand button's chevron turns half a turn as the group opens; the
//   button swells under a press as the kit's elastic press draws it.
//
// Nothing here is a widget: the list paints one header per header row and
// hit-tests it with the same layout.
//
//   const ProxyGroupHeaderLayout laid = header.layout(content, size, look);
//   header.paint(painter, content, {.hovered = part}, look);

#include "app/enum/settings_enums.h"
#include "app/models/group.h"
#include "app/views/shared/proxies/painted_text_cache.h"
#include "app/views/shared/proxies/proxy_card.h"
#include "app/widgets/lists/painted_list.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class TextBlock;

namespace ui {
class Look;
struct TextStyle;
} // namespace ui

struct ProxyGroupHeaderContent
{
    QString name;
    GroupType type = GroupType::Selector;
    // The selected proxy's name, trimmed; empty shows no second line.
    QString selected;
    bool expanded = false;
    // A delay test of the group runs.
    bool testing = false;
    ProxiesIconStyle iconStyle = ProxiesIconStyle::filled;

    friend bool operator==(const ProxyGroupHeaderContent &, const ProxyGroupHeaderContent &) = default;
};

// The parts a pointer or keyboard focus can be on.
enum class ProxyGroupHeaderPart : int { card = 0, scrollToSelected = 1, delayTest = 2, expand = 3 };

// Where the parts lie, in the header row's own coordinates.
struct ProxyGroupHeaderLayout
{
    QRectF card;
    // The icon's tile (filled), its picture's box (plain), or empty.
    QRectF iconTile;
    QRectF icon;
    QRectF name;
    QRectF selected;
    // Expanded only: the pill and its two buttons.
    QRectF pill;
    QRectF scrollToSelected;
    QRectF delayTest;
    // Collapsed only: the type's text.
    QRectF type;
    QRectF expand;
};

// How one header is drawn at a moment.
struct ProxyGroupHeaderPaint
{
    int hoveredPart = -1;
    int pressedPart = -1;
    int focusedPart = -1;
    // The chevron's turn: 0 pointing down, 0.5 up.
    double turns = 0;
    // The expand button's press swell: 0 at rest, 1 fully swollen.
    double expandLift = 0;
    SpinnerFrame spinner;
    // The group's picture; null shows the monogram.
    QImage icon;
};

class ProxyGroupHeader final
{
public:
    ProxyGroupHeader();
    ~ProxyGroupHeader();

    // `size` is the header row's: the card is the geometry's header height,
    // the 8 px below it stay clear.
    [[nodiscard]] ProxyGroupHeaderLayout layout(const ProxyGroupHeaderContent &content, QSizeF size,
                                                const ui::Look &look) const;
    void paint(QPainter &painter, const ProxyGroupHeaderContent &content, QSizeF size,
               const ProxyGroupHeaderPaint &state, const ui::Look &look) const;
    // The part under `at`; -1 outside the card.
    [[nodiscard]] int partAt(const ProxyGroupHeaderContent &content, QSizeF size, QPointF at,
                             const ui::Look &look) const;
    // The parts keyboard focus visits, in order.
    [[nodiscard]] static std::vector<int> focusParts(const ProxyGroupHeaderContent &content);
    // The tooltip of `part`; empty for none.
    [[nodiscard]] static QString toolTipOf(const ProxyGroupHeaderContent &content, int part);
    // The group type as the core names it, never translated.
    [[nodiscard]] static QString typeTextOf(GroupType type);
    // The side of the picture for `style` in a header of content height
    // `inner`; 0 for hidden.
    [[nodiscard]] static double iconSide(ProxiesIconStyle style, double inner, const ui::Look &look);

    // The name and the selected line as laid out for painting (tests read
    // what was cut).
    [[nodiscard]] const TextBlock &nameText(const ProxyGroupHeaderContent &content, double width,
                                            const ui::Look &look) const;
    [[nodiscard]] const TextBlock &selectedText(const ProxyGroupHeaderContent &content, double width,
                                                const ui::Look &look) const;

private:
    void paintIcon(QPainter &painter, const ProxyGroupHeaderContent &content, const ProxyGroupHeaderLayout &laid,
                   const ProxyGroupHeaderPaint &state, const ui::Look &look) const;
    void paintActions(QPainter &painter, const ProxyGroupHeaderContent &content,
                      const ProxyGroupHeaderLayout &laid, const ProxyGroupHeaderPaint &state,
                      const ui::Look &look) const;

    PaintedTextCache _texts;
};

// The header rows of a painted list of groups: each row paints the header of
// its group and reports a press on a part as an intent. The pill's buttons
// take a press only while the group is expanded, the test button only while
// no test of the group runs.
class ProxyGroupHeaderRows final : public PaintedRowPainter
{
public:
    struct Source
    {
        // The group a list row shows; -1 for none.
        std::function<int(int row)> groupOf;
        std::function<ProxyGroupHeaderContent(int group)> content;
        std::function<ProxyGroupHeaderPaint(int group, int hovered, int pressed, int focused)> paint;
    };
    struct Intents
    {
        // The card or its expand button.
        std::function<void(const QString &name)> toggle;
        std::function<void(const QString &name)> scrollToSelected;
        std::function<void(const QString &name)> delayTest;
    };

    ProxyGroupHeaderRows(Source source, Intents intents);

    [[nodiscard]] double measure(const QModelIndex &index, double width, const ui::Look &look) const override;
    void paint(QPainter &painter, const QModelIndex &index, const PaintedRowState &state,
               const ui::Look &look) const override;
    [[nodiscard]] int partAt(const QModelIndex &index, QSizeF size, QPointF at, const ui::Look &look) const override;
    [[nodiscard]] std::vector<int> focusParts(const QModelIndex &index, double width,
                                              const ui::Look &look) const override;
    void activate(const QModelIndex &index, int part) const override;
    [[nodiscard]] QString toolTip(const QModelIndex &index, int part) const override;
    [[nodiscard]] QString accessibleName(const QModelIndex &index, int part) const override;

private:
    ProxyGroupHeader _header;
    Source _source;
    Intents _intents;
};
