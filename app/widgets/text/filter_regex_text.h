#pragma once

// A filter pattern on one line: the monospace small body style in the
// scheme's tertiary colour, cut with an ellipsis (the full text in its
// tooltip).

#include "app/widgets/text/text.h"

class FilterRegexText final : public TooltipText
{
public:
    explicit FilterRegexText(QString text = {}, QWidget *parent = nullptr);

    void setText(QString text);
    [[nodiscard]] const QString &text() const { return _text; }

protected:
    void lookChanged() override;

private:
    void restyle();

    QString _text;
};
