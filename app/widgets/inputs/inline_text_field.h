#pragma once

// The text field at the end of a form row: no outline, the text aligned to
// the end, a hint while empty, input rules run on every edit (a refused
// character never shows) and an optional unit text after it ("s", "ms"); a
// secret's field masks its text. It takes all the room the row leaves it.
// `onChanged` gets each user edit that changed the kept text, not setText.
//
//   auto *field = new InlineTextField({.text = "300", .hint = texts.optional(),
//                                      .inputRules = TextInputLimits::digitsOnly(10), .unit = "s",
//                                      .onChanged = [](const QString &t) { … }});
//   row->setTrailing(field);

#include "app/screen_support/input_filters.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QString>

#include <functional>

class QLineEdit;
class TooltipText;

struct InlineTextFieldOptions
{
    QString text;
    QString hint;
    QList<TextInputFilter> inputRules;
    QString unit;
    // The accessible name of the editor (the row's title).
    QString label;
    bool obscured = false;
    // Digits only: the numeric keyboard of touch input.
    bool numeric = false;
    std::function<void(const QString &)> onChanged;
    std::function<void()> onSubmitted;
};

class InlineTextField final : public ui::View
{
public:
    explicit InlineTextField(InlineTextFieldOptions options, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    // Replaces the text (through the input rules) without reporting it.
    void setText(const QString &text);
    void setHint(const QString &hint);
    // Masks the text; masking never changes it.
    void setObscured(bool obscured);
    [[nodiscard]] bool isObscured() const { return _options.obscured; }
    [[nodiscard]] QLineEdit *editor() const { return _line; }
    [[nodiscard]] TooltipText *unitText() const { return _unit; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void edited(const QString &raw);
    void place();

    InlineTextFieldOptions _options;
    QLineEdit *_line;
    TooltipText *_unit = nullptr;
    QString _text;
};
