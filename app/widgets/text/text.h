#pragma once

// Text pieces for names and times shown in too little space:
//
// - TooltipText shows a text as it is and, only when the text does not fit
//   its width within its line limit, adds the kit tooltip with the whole
//   text, above the text.
// - TooltipLabel: a label in the ambient style merged with its own, with an
//   ellipsis after `maxLines`, on TooltipText.
// - EmojiText: a name whose emoji are set in the colour-emoji family, so that
//   flags look the same on every system; clipped or elided at `maxLines`,
//   and transparent to the mouse.
// - LastUpdateTimeText: "5 minutes ago", brought up to date every 60 s while
//   its page is active and the application is in front.
//
// Every text is plain: nothing is read as markup. Texts are laid out when
// their content, width or look changes while they are on screen; one that
// is not yet shown is laid out once when it shows (or when its block is
// asked for), at the width it shows at.

#include "app/widgets/text/text_block.h"
#include "platform/ui/look/text_style.h"
#include "platform/ui/controls/view.h"

#include <QDateTime>
#include <QPointer>
#include <QTextLayout>

#include <optional>

class TickBuilder;
class Tooltip;

enum class TextOverflow { clip, ellipsis };

// A view that paints one text block, laid out again when its content,
// width or look changes.
class TextBlockView : public ui::View
{
public:
    [[nodiscard]] const TextBlock &block() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    using View::View;

    // What is laid out; its style's colour (else on-surface) paints it.
    [[nodiscard]] virtual TextBlock::Request request() const = 0;
    // Called after each layout at the present width.
    virtual void laidOut() {}
    // Lays the text out again now when it is on screen, else when it shows.
    void refresh();
    // Lays out a text whose layout waits for it to show: for what needs the
    // layout's answers while it is hidden.
    void settle() const;

    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The last answers of sizeHint and heightForWidth, kept while the
    // request (and the width) they were laid out for stays the same: layouts
    // ask them again and again while rows are placed.
    struct Measured
    {
        TextBlock::Request request;
        int width = 0;
        QSize size;
    };

    void layOutNow();

    TextBlock _block;
    // The layout waits for the text to show.
    bool _stale = false;
    mutable std::optional<Measured> _natural;
    mutable std::optional<Measured> _height;
};

struct TooltipTextContent
{
    QString text;
    // Merged over the ambient style (body medium in on-surface).
    std::optional<ui::TextStyle> style;
    std::optional<int> maxLines;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    TextOverflow overflow = TextOverflow::clip;

    friend bool operator==(const TooltipTextContent &, const TooltipTextContent &) = default;
};

class TooltipText : public TextBlockView
{
public:
    explicit TooltipText(QWidget *parent = nullptr);
    TooltipText(TooltipTextContent content, QWidget *parent = nullptr);
    ~TooltipText() override;

    void setContent(TooltipTextContent content);
    [[nodiscard]] const TooltipTextContent &content() const { return _content; }

    // True when the text is cut at the present width, so it has a tooltip.
    [[nodiscard]] bool hasTooltip() const;
    [[nodiscard]] Tooltip &tooltip() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    [[nodiscard]] TextBlock::Request request() const override;
    void laidOut() override;

private:
    TooltipTextContent _content;
    Tooltip *_tooltip;
};

class TooltipLabel final : public TooltipText
{
public:
    TooltipLabel(QString label, std::optional<ui::TextStyle> style, int maxLines, QWidget *parent = nullptr);

    void setLabel(QString label);
};

struct EmojiTextContent
{
    QString text;
    std::optional<ui::TextStyle> style;
    std::optional<int> maxLines;
    TextOverflow overflow = TextOverflow::clip;

    friend bool operator==(const EmojiTextContent &, const EmojiTextContent &) = default;
};

class EmojiText final : public TextBlockView
{
public:
    // The family the emoji spans name; aliased at start to the colour-emoji
    // family installed on the system.
    static constexpr const char *kEmojiFamily = "Twemoji";
    static constexpr const char *kInstalledFamily = "Noto Color Emoji";

    explicit EmojiText(QWidget *parent = nullptr);
    EmojiText(EmojiTextContent content, QWidget *parent = nullptr);

    void setContent(EmojiTextContent content);
    [[nodiscard]] const EmojiTextContent &content() const { return _content; }

    // The spans of `text`: plain runs in `style` (none: inherited), emoji
    // runs in the emoji family, in order.
    [[nodiscard]] static QList<QTextLayout::FormatRange> spansOf(const QString &text,
                                                                 const std::optional<ui::TextStyle> &style);
    // Aliases the emoji family to the installed one; once, before any
    // emoji text paints.
    static void installFontAlias();

protected:
    [[nodiscard]] TextBlock::Request request() const override;

private:
    EmojiTextContent _content;
};

struct LastUpdateTimeContent
{
    std::optional<QDateTime> lastUpdate;
    std::optional<ui::TextStyle> style;
    // The short forms ("5m ago").
    bool isShort = false;

    friend bool operator==(const LastUpdateTimeContent &, const LastUpdateTimeContent &) = default;
};

class LastUpdateTimeText final : public TextBlockView
{
public:
    explicit LastUpdateTimeText(QWidget *parent = nullptr);

    void setContent(LastUpdateTimeContent content);
    [[nodiscard]] const LastUpdateTimeContent &content() const { return _content; }
    // The text shown: empty without a date.
    [[nodiscard]] QString text() const { return _text; }
    [[nodiscard]] TickBuilder *tickBuilder() const;

protected:
    [[nodiscard]] TextBlock::Request request() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void tick();

    LastUpdateTimeContent _content;
    QString _text;
    QPointer<TickBuilder> _ticks;
};
