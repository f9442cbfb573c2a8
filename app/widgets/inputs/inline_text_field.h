#pragma once

// A bare one-line text field for the trailing end of a form row: no outline,
// no inner margin, the text aligned to the end, a hint while empty. Input
// limits run on every edit, typed or pasted, and the editor shows only what
// they keep. The text is the caller's: `setText` replaces it without
// reporting a change; each edit reports the kept text through `onChanged`.
//
//   auto *field = new InlineTextField({.hint = texts.inputRuleContent(), .name = texts.content(),
//                                      .inputRules = TextInputLimits::limit(1024)},
//                                     [this](const QString &text) { contentEdited(text); });

#include "app/widgets/support/input_filters.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QString>

#include <functional>

class QLineEdit;

struct InlineTextFieldOptions
{
    QString hint;
    // What assistive technology calls the field (as a rule the row title).
    QString name;
    QList<TextInputFilter> inputRules;
};

class InlineTextField final : public ui::View
{
public:
    InlineTextField(InlineTextFieldOptions options, std::function<void(const QString &)> onChanged,
                    QWidget *parent = nullptr);
    ~InlineTextField() override;

    [[nodiscard]] QString text() const;
    // Filtered like an edit; the cursor stays where it was when it can.
    void setText(const QString &text);
    [[nodiscard]] QLineEdit *editor() const { return _editor; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // One line at any width: a layout around it takes the line's height.
    [[nodiscard]] bool hasHeightForWidth() const override { return false; }

protected:
    void lookChanged() override;

private:
    void edited(const QString &raw);
    void restyle();

    InlineTextFieldOptions _options;
    std::function<void(const QString &)> _onChanged;
    QLineEdit *_editor;
    bool _applying = false;
};
