#pragma once

// Plain text with every line centred, wrapped at the width it is given and
// at most `maxWidth` wide within it, in a style of the type scale and a
// colour of the scheme read from the look at every layout. Its height
// follows its width. Shown as plain text, never rich text.
//
//   auto *desc = new CentredText({.text = texts.desc(), .style = &ui::TextTheme::bodyMedium,
//                                 .color = &colour::ColorScheme::onSurfaceVariant, .maxWidth = 420});

#include "platform/ui/controls/view.h"
#include "platform/ui/look/text_style.h"

#include <memory>
#include <optional>

class QTextLayout;

struct CentredTextContent
{
    QString text;
    ui::TextStyle ui::TextTheme::*style = &ui::TextTheme::bodyMedium;
    ui::ColorRole color = &colour::ColorScheme::onSurface;
    std::optional<int> weight;
    std::optional<double> maxWidth;

    friend bool operator==(const CentredTextContent &, const CentredTextContent &) = default;
};

class CentredText final : public ui::View
{
public:
    explicit CentredText(CentredTextContent content, QWidget *parent = nullptr);
    ~CentredText() override;

    void setContent(CentredTextContent content);
    [[nodiscard]] const CentredTextContent &content() const { return _content; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays the text out for `width`; gives the height of its lines.
    double layOut(QTextLayout &layout, double width) const;
    [[nodiscard]] double lineWidth(double width) const;

    CentredTextContent _content;
};
