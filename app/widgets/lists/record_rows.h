#pragma once

// Record rows: how logs, requests, DNS queries and connections are drawn (a
// header with the time stamp, tone-coloured labels and a short trailing
// value, a body, a faint tint and a coloured bar at the left edge for
// warnings and errors), and the detail rows that list a record's fields and
// copy their value on a click.
//
// Two forms share one layout and one paint code:
// - widgets for detail views and short lists: RecordListItem, RecordHeader,
//   RecordLabel, RecordTimestamp, RecordArrow, DetailRow, MetaChip;
// - a painted form over a plain RecordContent for the long lists:
//   RecordRowPainter paints a row inside a PaintedList (or a
//   KeyedAnimatedList) and finds the label, chip or trailing target under a
//   point from the same RecordLayout it paints.
//
// The header's texts take tabular figures, so that times changing second by
// second do not jiggle. All texts are plain text.

#include "app/enum/ui_enums.h"
#include "app/models/glyph_record.h"
#include "app/widgets/lists/keyed_animated_list.h"
#include "app/widgets/text/text_block.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/look/text_style.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class RecordLayoutCache;

// The three text styles of record pages.
struct RecordTextStyles
{
    // Body medium in on-surface.
    ui::TextStyle bodyStyle;
    // Body small in on-surface-variant.
    ui::TextStyle detailStyle;
    // detailStyle in the outline colour.
    ui::TextStyle faintStyle;

    [[nodiscard]] static RecordTextStyles of(const ui::Look &look);
};

// A theme colour of the tones in the look.
[[nodiscard]] QColor colorOf(const ui::Look &look, const ThemeColor &color);

// Label medium in on-surface-variant at weight 400, in the header family.
[[nodiscard]] ui::TextStyle recordHeaderStyle(const ui::Look &look);

// The index of the last blank that marks a date before the time, or -1 (no
// blank after the first character). Everything up to and including it is
// drawn in the outline colour.
[[nodiscard]] int timestampDateEnd(const QString &text);

struct RecordLabelContent
{
    QString text;
    RecordTone tone = RecordTone::neutral;
    // None: the label takes no press of its own.
    std::function<void()> onTap;
};

// accent: detail in the row tone's accent colour (on-surface-variant for
// calm tones); primaryStrong: detail at weight 500 in primary; faintMono:
// faint in the monospaced family.
enum class RecordTextKind { body, bodyStrong, detail, faint, accent, primaryStrong, faintMono };

// A further run of a body line, after its text and tail, in its own kind.
struct RecordRun
{
    QString text;
    RecordTextKind kind = RecordTextKind::body;
    friend bool operator==(const RecordRun &, const RecordRun &) = default;
};

struct RecordBodyLine
{
    QString text;
    RecordTextKind kind = RecordTextKind::body;
    std::optional<int> maxLines;
    // Set after `text` on the same line in its own kind (a faint address
    // after a host).
    QString tail;
    RecordTextKind tailKind = RecordTextKind::faint;
    // Runs after the tail (a rule, an arrow and a chain on one line).
    QList<RecordRun> runs;

    // The line's whole text: text, tail and runs.
    [[nodiscard]] QString fullText() const;
};

struct RecordChipContent
{
    QString text;
    std::function<void()> onTap;
    // Set: the chip takes the tone's label colours (a failing response
    // code in the error tone) instead of the calm meta colours.
    std::optional<RecordTone> tone;
};

// The press target at the row's end.
struct RecordTrailingTarget
{
    Glyph glyph;
    QString toolTip;
    QString accessibleName;
    std::function<void()> onTap;
    // The round target's side and its glyph's.
    double extent = 32;
    double glyphExtent = 20;
};

struct RecordContent
{
    QString key;
    QString timestamp;
    QList<RecordLabelContent> labels;
    // The header's short value at its end.
    QString trailingText;
    QList<RecordBodyLine> body;
    // Lines under the chips (where a connection came from).
    QList<RecordBodyLine> footer;
    // Meta chips under the body lines; with `chain`, an arrow between each
    // two (the hops of a proxy chain).
    QList<RecordChipContent> chips;
    bool chain = false;
    // With `chain`, an arrow before the first chip too (the chain goes on
    // from the last body line).
    bool chainLead = false;
    std::optional<RecordTrailingTarget> trailing;
    RecordTone tone = RecordTone::neutral;
    std::function<void()> onTap;
};

// Whether two records are drawn alike: every shown field equal, whether
// each part takes a press the same; the callbacks themselves are not
// compared. For KeyedAnimatedList::setSameItem.
[[nodiscard]] bool drawnAlike(const RecordContent &a, const RecordContent &b);

// The parts of a painted record row, as its hit test names them.
namespace RecordPart {
inline constexpr int row = 0;
inline constexpr int trailing = 1;
inline constexpr int firstLabel = 100;
inline constexpr int firstChip = 1000;
} // namespace RecordPart

// Where the header's pieces go: the labels (the time stamp counts as the
// first) wrap within their group, 8 apart and 4 between runs, centred
// across each run; the trailing value follows the group on its line, pushed
// to the end, or, when both do not fit (12 apart), starts a second line.
struct RecordHeaderLayout
{
    std::vector<QRectF> labels;
    QRectF trailing;
    QSizeF size;

    [[nodiscard]] static RecordHeaderLayout of(const std::vector<QSizeF> &labels, std::optional<QSizeF> trailing,
                                               double width);
    // Mirrored for right-to-left rows, within `width`.
    [[nodiscard]] RecordHeaderLayout mirrored(double width) const;
};

namespace recorddetail {
// Flows `sizes` into runs no wider than `width`, `spacing` apart and
// `runSpacing` between runs, each item centred across its run, each run
// starting at 0; `extent` takes the widest run and the total height.
[[nodiscard]] std::vector<QRectF> flow(const std::vector<QSizeF> &sizes, double width, double spacing,
                                       double runSpacing, QSizeF *extent);
} // namespace recorddetail

// The tint of the tone and, for warning and error, the bar at the left.
void paintRecordFrame(QPainter &painter, const ui::Look &look, const QRectF &rect, RecordTone tone);
// The hover or press wash of a pressable row.
void paintRecordWash(QPainter &painter, const ui::Look &look, const QRectF &rect, ui::WidgetStates states);
[[nodiscard]] QSizeF recordTimestampSize(const ui::Look &look, const QString &text);
void paintRecordTimestamp(QPainter &painter, const ui::Look &look, const QRectF &rect, const QString &text,
                          Qt::LayoutDirection direction);
[[nodiscard]] QSizeF recordLabelSize(const ui::Look &look, const QString &text);
void paintRecordLabel(QPainter &painter, const ui::Look &look, const QRectF &rect, const QString &text,
                      RecordTone tone, ui::WidgetStates states, Qt::LayoutDirection direction);
[[nodiscard]] QSizeF recordArrowSize(const ui::Look &look);
void paintRecordArrow(QPainter &painter, const ui::Look &look, const QRectF &rect);
[[nodiscard]] QSizeF metaChipSize(const ui::Look &look, const QString &text);
void paintMetaChip(QPainter &painter, const ui::Look &look, const QRectF &rect, const QString &text,
                   ui::WidgetStates states, Qt::LayoutDirection direction,
                   std::optional<RecordTone> tone = std::nullopt);

// A painted record row laid out at one width: the places of its parts and
// its texts, cut and placed, so that painting only draws them.
struct RecordLayout
{
    struct Line
    {
        QPointF origin;
        std::shared_ptr<TextBlock> block;
        QColor color;
    };
    // One line of a header text, label or chip, as drawn: its left end on
    // the baseline, the text with its ellipsis.
    struct Text
    {
        QPointF baseline;
        QString shown;
        QFont font;
        QColor color;
        // Digits in cells (the header's texts).
        bool figures = false;
    };

    QSizeF size;
    QRectF timestamp;
    std::vector<QRectF> labels;
    QRectF trailingText;
    std::vector<Line> lines;
    std::vector<QRectF> chips;
    std::vector<QRectF> arrows;
    QRectF target;
    // The time stamp's date (when it has one) and time; one per label and
    // chip; the trailing value's (when there is one).
    std::vector<Text> timestampTexts;
    std::vector<Text> labelTexts;
    std::vector<Text> chipTexts;
    std::optional<Text> trailingTextLine;
    // The width the body and footer lines were laid out to, and in which
    // direction.
    double lineWidth = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    // `previous`: an earlier layout of the same row in the same look, whose
    // body and footer lines are used again where they, the row's tone and
    // the line width are unchanged (a poll changes a connection's speed and
    // time, not its host).
    struct Previous
    {
        const RecordContent &content;
        const RecordLayout &layout;
    };
    [[nodiscard]] static RecordLayout of(const RecordContent &content, double width, const ui::Look &look,
                                         Qt::LayoutDirection direction = Qt::LeftToRight,
                                         std::optional<Previous> previous = std::nullopt);
    // The part under `at`: a label or chip with a tap, the trailing target,
    // else the row.
    [[nodiscard]] int partAt(const RecordContent &content, QPointF at) const;

    // Text selection over the body and footer lines, whose texts joined by
    // "\n" are the row's selectable text (recordSelectableText). The caret
    // position under `at`: none off the lines' boxes (a press there is no
    // selection) unless `nearest`, which answers the closest position
    // wherever `at` is (a drag leaving the lines).
    [[nodiscard]] std::optional<int> textPositionAt(QPointF at, bool nearest) const;
    // The box of the selectable text's character at `position`, in the row.
    [[nodiscard]] QRectF characterRect(int position) const;
    // Fills the selected characters' boxes.
    void paintSelection(QPainter &painter, int from, int to, const QColor &color) const;
};

// The body and footer lines' texts, one per line.
[[nodiscard]] QString recordSelectableText(const RecordContent &content);
// The row as plain text: the header (time stamp, labels, trailing value)
// on its first line, then the body, chips and footer lines.
[[nodiscard]] QString recordWholeText(const RecordContent &content);

// Which part is hovered, pressed or focused (-1: none).
struct RecordPartStates
{
    int hovered = -1;
    int pressed = -1;
    int focused = -1;
    // The selected span of the selectable text (none while start == end).
    int selectionStart = -1;
    int selectionEnd = -1;

    [[nodiscard]] ui::WidgetStates of(int part) const;
};

void paintRecord(QPainter &painter, const ui::Look &look, const RecordContent &content, const RecordLayout &layout,
                 const RecordPartStates &states, Qt::LayoutDirection direction);

// The painted form for long lists. Each painter keeps its rows' layouts
// (RecordLayoutCache): painting, measuring and hit-testing a row lay its
// texts out only when its content, the width or the look changed.
class RecordRowPainter final : public KeyedRowPainter<RecordContent>
{
public:
    RecordRowPainter();
    ~RecordRowPainter() override;
    RecordRowPainter(const RecordRowPainter &) = delete;
    RecordRowPainter &operator=(const RecordRowPainter &) = delete;

    double measure(const RecordContent &item, double width, const ui::Look &look) const override;
    void paint(QPainter &painter, const RecordContent &item, const PaintedRowState &state,
               const ui::Look &look) const override;
    int partAt(const RecordContent &item, QSizeF size, QPointF at, const ui::Look &look) const override;
    std::vector<int> focusParts(const RecordContent &item, double width, const ui::Look &look) const override;
    void activate(const RecordContent &item, int part) const override;
    QString toolTip(const RecordContent &item, int part) const override;
    // The trailing target's name, a label's or chip's text, or for the row
    // its time stamp, labels and body.
    QString accessibleName(const RecordContent &item, int part) const override;
    // Selection: the caret position of the body text under `at` (see
    // RecordLayout::textPositionAt), from the layout the row is painted with.
    [[nodiscard]] std::optional<int> textPositionAt(const RecordContent &item, QSizeF size, QPointF at,
                                                    const ui::Look &look, bool nearest) const;
    [[nodiscard]] QRectF characterRect(const RecordContent &item, QSizeF size, int position,
                                       const ui::Look &look) const;

private:
    std::unique_ptr<RecordLayoutCache> _layouts;
};

// The widget form.

class RecordTimestamp final : public ui::View
{
public:
    explicit RecordTimestamp(QString text, QWidget *parent = nullptr);
    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override { updateGeometry(); }
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
};

// A tonal chip in the tone's label colours; pressable with `onTap`.
class RecordLabel final : public ui::Control
{
public:
    RecordLabel(QString text, RecordTone tone, std::function<void()> onTap = {}, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override { updateGeometry(); }
    void activate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    RecordTone _tone;
    std::function<void()> _onTap;
};

// "→" in the faint style, monospaced.
class RecordArrow final : public ui::View
{
public:
    explicit RecordArrow(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override { updateGeometry(); }
    void paintEvent(QPaintEvent *event) override;
};

// A short tag: one line in label small, cut with an ellipsis.
class MetaChip final : public ui::View
{
public:
    explicit MetaChip(QString text, QWidget *parent = nullptr);
    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void lookChanged() override { updateGeometry(); }
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
};

// The labels (a RecordTimestamp first, RecordLabels after it) and an
// optional trailing widget, placed by RecordHeaderLayout.
class RecordHeader final : public ui::View
{
public:
    RecordHeader(QList<QWidget *> labels, QWidget *trailing = nullptr, QWidget *parent = nullptr);
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QWidget *trailing() const { return _trailing; }

protected:
    void lookChanged() override { updateGeometry(); }
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] RecordHeaderLayout layoutAt(double width) const;

    QList<QWidget *> _labels;
    QWidget *_trailing;
};

// A text for a header's trailing value (label medium in the header family).
class RecordTrailingText final : public ui::View
{
public:
    explicit RecordTrailingText(QString text, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override { updateGeometry(); }
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
};

// A record: the header above the body, in the row's paddings, on the
// tone's tint with its bar; pressable with `onTap`.
class RecordListItem final : public ui::Control
{
public:
    RecordListItem(QWidget *header, QWidget *child, RecordTone tone, std::function<void()> onTap = {},
                   QWidget *parent = nullptr);

    [[nodiscard]] RecordTone tone() const { return _tone; }
    // The tint and bar colours in the current look (none for calm tones).
    [[nodiscard]] std::optional<QColor> tint() const;
    [[nodiscard]] std::optional<QColor> bar() const;

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override { updateGeometry(); }
    void activate() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_header;
    QWidget *_child;
    RecordTone _tone;
    std::function<void()> _onTap;
};

// A field of a detail view: the label, the value pushed to the end (20
// apart), on a card row that copies `copyText` and posts "Copied
// successfully" on a click; without `copyText` it takes no click and keeps
// the live fill of its neighbours (information, not a disabled control).
class DetailRow final : public ui::View
{
public:
    DetailRow(QString label, QWidget *value = nullptr, std::optional<QString> copyText = std::nullopt,
              QWidget *parent = nullptr);
    // A row whose whole text is `title` (a text of its own style), from the
    // row's start.
    DetailRow(QWidget *title, std::optional<QString> copyText, QWidget *parent = nullptr);

    // A value text: body medium in on-surface-variant, at the end.
    [[nodiscard]] static QWidget *valueText(const QString &text);

    [[nodiscard]] QWidget *item() const { return _item; }
    [[nodiscard]] const std::optional<QString> &copyText() const { return _copyText; }

private:
    void build(QWidget *title);
    void copy();

    std::optional<QString> _copyText;
    QWidget *_item;
};
