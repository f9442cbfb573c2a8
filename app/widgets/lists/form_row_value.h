#pragma once

// The trailing value of a picker row in a form: the chosen value (or its
// prompt) on one line, cut with an ellipsis, in the muted text colour or,
// for a value in error, the error colour, followed by a chevron. Colours are
// roles read from the look.
//
//   row->setTrailing(new FormRowValue({.text = rule.ruleTarget.value_or(texts.selectSplitStrategy())}));

#include "platform/ui/controls/view.h"

#include <QString>

class GlyphIcon;
class TooltipText;

struct FormRowValueContent
{
    QString text;
    bool error = false;
    bool chevron = true;
    friend bool operator==(const FormRowValueContent &, const FormRowValueContent &) = default;
};

class FormRowValue final : public ui::View
{
public:
    explicit FormRowValue(FormRowValueContent content = {}, QWidget *parent = nullptr);
    ~FormRowValue() override;

    void setContent(FormRowValueContent content);
    [[nodiscard]] const FormRowValueContent &content() const { return _content; }
    [[nodiscard]] TooltipText *textView() const { return _text; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void lookChanged() override;

private:
    void restyle();

    FormRowValueContent _content;
    TooltipText *_text;
    GlyphIcon *_chevron;
};
