#pragma once

// Small labelled surfaces inside rows and titles.
//
// - TonalChip: a tinted label on a radius-8 superellipse, or in the shape
//   and label style its style record gives; pressable only with
//   `onPressed`.
// - ExpireChip: an expiry date on a pill, in error once the date has passed
//   (by the kit's wall clock), else in primary, with the "Expiration time"
//   tooltip.
// - ChipTitle: a one-line title with a tonal chip and an expiry chip beside
//   it; the expiry chip gives way first when the row is too narrow.
// - CommonChip: a removable keyword with a round close target.
//
// One-line chip labels are centred on the band of their capital letters
// (CapCentered), not on their line box, unless a tonal chip's style says
// otherwise.

#include "app/models/glyph_record.h"
#include "app/widgets/style/chip_style.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/look/text_style.h"

#include <QDateTime>

#include <functional>
#include <optional>

class ExpireChip;
class GlyphIcon;
class Tooltip;

namespace CapCentered {

// The text scale applied to the font size, times 0.7.
[[nodiscard]] double capHeightOf(double fontSize, double textScale);
// The vertical offset of a text line of `lineHeight` with its baseline at
// `ascent` (from the line's top) that centres the cap band in a box as high
// as the line: (height + capHeight) / 2 − ascent.
[[nodiscard]] double shiftOf(double lineHeight, double capHeight, double ascent);
// Draws one line of `text` in `rect` (left-aligned, or right-aligned in
// right-to-left text), elided, its cap band centred in the rect.
void paintLine(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, double capHeight,
               Qt::LayoutDirection direction);

} // namespace CapCentered

struct TonalChipContent
{
    QString label;
    QColor backgroundColor;
    QColor foregroundColor;
};

class TonalChip final : public ui::Control
{
public:
    TonalChip(TonalChipContent content, std::function<void()> onPressed = {}, QWidget *parent = nullptr,
              const ChipStyle &st = defaultChip);

    void setContent(TonalChipContent content);

    // The label's width in label medium plus 12.
    [[nodiscard]] static double widthOf(const ui::Look &look, const QString &label,
                                        const ChipStyle &st = defaultChip);
    // One line of label medium plus 2.
    [[nodiscard]] static double heightOf(const ui::Look &look, const ChipStyle &st = defaultChip);
    // The chip as the widget paints it, into `box` (painted rows draw chips
    // without a widget).
    static void paint(QPainter &painter, const ui::Look &look, const QRectF &box, const TonalChipContent &content,
                      ui::WidgetStates states, Qt::LayoutDirection direction, const ChipStyle &st = defaultChip);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    const ChipStyle &_st;
    TonalChipContent _content;
    std::function<void()> _onPressed;
};

class ExpireChip final : public ui::View
{
public:
    explicit ExpireChip(QDateTime expire, QWidget *parent = nullptr);

    // The date's width in label medium plus 16.
    [[nodiscard]] static double widthOf(const ui::Look &look, const QDateTime &expire);

    [[nodiscard]] bool isExpired() const;
    [[nodiscard]] QColor color() const;
    [[nodiscard]] Tooltip &tooltip() const { return *_tooltip; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDateTime _expire;
    Tooltip *_tooltip;
};

struct ChipTitleContent
{
    QString title;
    std::optional<QString> chip;
    std::optional<QDateTime> expire;
    // Merged over body medium.
    std::optional<ui::TextStyle> style;
};

class ChipTitle final : public ui::View
{
public:
    explicit ChipTitle(ChipTitleContent content, QWidget *parent = nullptr, const ChipStyle &st = defaultChip);

    // Whether the expiry chip stays at `maxWidth`: while the rest of the
    // row holds the whole title or at least half of the row.
    [[nodiscard]] static bool fitsExpire(const ui::Look &look, const ChipTitleContent &content, double maxWidth,
                                         const ChipStyle &st = defaultChip);

    [[nodiscard]] bool showsExpire() const { return _showExpire; }
    [[nodiscard]] TonalChip *tonalChip() const { return _tonal; }
    [[nodiscard]] ExpireChip *expireChip() const { return _expireChip; }
    // How many times the fitting rule ran.
    [[nodiscard]] int fitCount() const { return _fits; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] ui::TextStyle titleStyle() const;
    [[nodiscard]] TonalChipContent tonalContent() const;
    void refit();
    void place();

    const ChipStyle &_st;
    ChipTitleContent _content;
    TonalChip *_tonal = nullptr;
    ExpireChip *_expireChip = nullptr;
    bool _showExpire = false;
    int _fittedWidth = -1;
    int _fits = 0;
    QRectF _titleRect;
};

class CommonChip final : public ui::View
{
public:
    CommonChip(QString label, std::function<void()> onDeleted, QWidget *parent = nullptr,
               const ChipStyle &st = defaultChip);

    [[nodiscard]] ui::Control *closeButton() const { return _close; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QRectF labelRect() const;

    const ChipStyle &_st;
    QString _label;
    ui::Control *_close;
};
