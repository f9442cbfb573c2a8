#pragma once

// The value field at the end of a form row: borderless, right-aligned, a
// hint while empty and an optional unit after it ("s", "ms"). Its input
// rules run on every edit, so a refused character never shows; each kept
// change is reported. A text set from outside while it is unchanged keeps
// the caret where it is.
//
//   auto *field = new OptionTextField({.hint = texts.optional(), .inputRules = TextInputLimits::digitsOnly(10),
//                                      .unit = u"ms"_s, .onChanged = [](const QString &t) { … }});
//   field->setText(QString::number(timeout));

#include "app/screen_support/input_filters.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QString>

#include <functional>

class QLineEdit;
class RowText;

struct OptionTextFieldOptions
{
    QString hint;
    QList<TextInputFilter> inputRules;
    QString unit;
    // Names the field for assistive technology.
    QString accessibleName;
    std::function<void(const QString &)> onChanged;
};

class OptionTextField final : public ui::View
{
public:
    explicit OptionTextField(OptionTextFieldOptions options, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] QLineEdit *editor() const { return _line; }
    [[nodiscard]] RowText *unit() const { return _unit; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void edited(const QString &raw);
    void restyle();

    OptionTextFieldOptions _options;
    QString _text;
    QLineEdit *_line;
    RowText *_unit = nullptr;
    bool _applying = false;
};
