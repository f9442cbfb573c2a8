#pragma once

// A borderless one-line text field for the trailing end of a form row: the
// text right-aligned (mirrored in right-to-left text), the hint in the
// variant colour while it is empty, no outline and no counter. Input rules
// run on every edit, so a refused character never shows; `onChanged` gets
// the kept text of each user edit (not of setText).
//
//   auto *port = new InlineTextField({.text = u"443"_s, .hint = texts.required(),
//                                     .inputRules = TextInputLimits::digitsOnly(5),
//                                     .onChanged = [](const QString &t) { … }});
//   row->setTrailing(port);

#include "app/widgets/support/input_filters.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QString>

#include <functional>

class QLineEdit;

struct InlineTextFieldOptions
{
    QString text;
    QString hint;
    // What assistive technology calls the field (the row's title).
    QString accessibleName;
    QList<TextInputFilter> inputRules;
    bool obscured = false;
    // Digits only: the numeric keyboard of touch input.
    bool numeric = false;
    std::function<void(const QString &)> onChanged;
};

class InlineTextField final : public ui::View
{
public:
    explicit InlineTextField(InlineTextFieldOptions options, QWidget *parent = nullptr);
    ~InlineTextField() override;

    [[nodiscard]] QString text() const;
    // Replaces the text (through the input rules) without reporting it.
    void setText(const QString &text);
    void setHint(const QString &hint);
    // Masks the text; masking never changes it.
    void setObscured(bool obscured);
    [[nodiscard]] bool isObscured() const { return _options.obscured; }
    [[nodiscard]] QLineEdit *lineEditor() const { return _line; }

    // As wide as the row gives it.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void edited(const QString &raw);

    InlineTextFieldOptions _options;
    QLineEdit *_line;
};
