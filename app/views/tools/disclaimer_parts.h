#pragma once

// The painted parts of the statement of terms: its text blocks, the
// centred column, the intro card, a numbered term and the consent bar.
// They take plain values and report intents; the page composes them.

#include "app/views/tools/tools_style.h"
#include "app/views/tools/disclaimer_content.h"
#include "app/widgets/text/text.h"

#include "platform/ui/controls/view.h"

#include <functional>
#include <optional>

class Button;
class ElasticButton;
class GlyphIcon;
class QVBoxLayout;

namespace disclaimerparts {

// A style of the type scale.
using TextStyleOf = ui::TextStyle (*)(const ui::TextTheme &);
[[nodiscard]] ui::TextStyle bodyMedium(const ui::TextTheme &theme);
[[nodiscard]] ui::TextStyle titleMedium(const ui::TextTheme &theme);
[[nodiscard]] ui::TextStyle headlineSmall(const ui::TextTheme &theme);

// Plain text in a style of the type scale and a colour of the scheme, both
// read from the look at every layout.
class PlainText final : public TextBlockView
{
public:
    PlainText(QWidget *parent, QString text, TextStyleOf style, ui::ColorRole color,
              std::optional<int> weight = std::nullopt);

    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    TextBlock::Request request() const override;

private:
    QString _text;
    TextStyleOf _style;
    ui::ColorRole _color;
    std::optional<int> _weight;
};

// A child column centred in the width, at most defaultDisclaimer.maxContentWidth wide
// inside the horizontal margin; its height follows the width.
class CentredColumn final : public ui::View
{
public:
    explicit CentredColumn(QWidget *parent = nullptr);

    [[nodiscard]] QVBoxLayout *column() const { return _layout; }
    void setPadding(int horizontal, int top, int bottom);

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    [[nodiscard]] int innerWidth(int width) const;
    void place();

    QWidget *_column;
    QVBoxLayout *_layout;
    int _horizontal = 24;
    int _top = 0;
    int _bottom = defaultDisclaimer.bottomPadding;
};

// The card above the terms: the gavel and the text that asks for a careful
// reading, on the primary colour.
class Intro final : public ui::View
{
public:
    explicit Intro(QWidget *parent);

    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    GlyphIcon *_icon;
};

// A term: its round number badge, its title in semi-bold and its
// paragraphs.
class TermView final : public ui::View
{
public:
    TermView(QWidget *parent, const disclaimer::Term &term);

    [[nodiscard]] int heightForWidth(int width) const override;
};

// A box on the surface colour (the consent layout without an app bar).
class SurfaceBox final : public ui::View
{
public:
    explicit SurfaceBox(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The band under the body: the hint, Exit and Agree (regular), or Exit and
// Agree in halves (compact), above a top border. Exit answers false, Agree
// (once the end is reached) true.
class ConsentBar final : public ui::View
{
public:
    ConsentBar(QWidget *parent, std::function<void(bool agreed)> onAnswer);

    Button *exit;
    Button *agree;

    // The hint; none in the compact bar.
    [[nodiscard]] QWidget *hint() const;
    void setState(const disclaimer::ConsentLayout &layout, bool reachedEnd);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:

    void place();

    std::function<void(bool agreed)> _onAnswer;
    QWidget *_row;
    PlainText *_hint;
    QWidget *_gap;
    ElasticButton *_exitBox;
    ElasticButton *_agreeBox;
    bool _compact = false;
    int _margin = 24;
};

} // namespace disclaimerparts
