#pragma once

// The form controls of the kit.
//
// - TextFormField: an outlined text field with a floating label, a hint, a
//   suffix text, helper text (2 lines) or error (up to 4 lines) below, and a
//   counter with a hard limit. One line is a QLineEdit; more lines are a
//   wrapping editor that grows from its minimum to its maximum lines. Input
//   rules run on every edit. The error shows once the user has changed the
//   field, or after the form's validate.
// - TextForm: the fields of one form; validate shows every error and
//   focuses the first field in error.
// - SecretTextFormField: a field whose text is masked (one line) until the
//   eye button at its end reveals it (the caller's lines). Masking never
//   changes the text.
// - CommonSwitch, CommonRadio, CommonCheckBox (round): painted toggles.
//
//   auto *name = new TextFormField({.label = texts.name(), .inputRules = TextInputLimits::limit(64),
//                                   .validator = [](const QString &t) { return nonEmpty(t); }});
//   form.add(name);
//   if (form.validate()) submit(name->text());

#include "app/screen_support/input_filters.h"
#include "app/models/glyph_record.h"
#include "app/widgets/style/text_input_style.h"
#include "platform/ui/controls/control.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class Button;
class QLineEdit;
class QPlainTextEdit;

// What Enter does in a field besides submitting: stay (done) or move the
// focus on to the next field (next).
enum class FieldAction { done, next };

// An error text for the field's text, or none when it is valid.
using TextFieldValidator = std::function<std::optional<QString>(const QString &text)>;

struct TextFormFieldOptions
{
    QString text;
    QString label;
    QString hint;
    QString helperText;
    QString suffixText;
    // The counter and the hard limit, in characters.
    std::optional<int> maxLength;
    QList<TextInputFilter> inputRules;
    int minLines = 1;
    int maxLines = 1;
    // A batch field: Enter starts a new line instead of submitting.
    bool multilineBatch = false;
    // Wrapped lines break at any character (a link has no words to break
    // at), so each line takes the field's whole width.
    bool wrapAnywhere = false;
    bool focusOnOpen = false;
    FieldAction action = FieldAction::done;
    TextFieldValidator validator;
    std::function<void(const QString &)> onSubmitted;
    std::function<void(const QString &)> onChanged;
    // A glyph before the text, inside the outline (a static glyph).
    const Glyph *leadingGlyph = nullptr;
};

class TextFormField : public ui::View
{
public:
    explicit TextFormField(TextFormFieldOptions options, QWidget *parent = nullptr,
                           const TextInputStyle &st = defaultTextInput);
    ~TextFormField() override;

    [[nodiscard]] QString text() const { return _text; }
    void setText(const QString &text);

    // The text under the field while it shows no error.
    void setHelperText(const QString &helperText);
    [[nodiscard]] const QString &helperText() const { return _options.helperText; }

    // Runs the validator and shows its error; true when valid.
    bool validate();
    // The error shown now; empty when none.
    [[nodiscard]] const QString &errorText() const { return _error; }
    [[nodiscard]] bool hasUserChanged() const { return _userChanged; }

    // Masks the text and keeps it on one line.
    void setObscured(bool obscured);
    [[nodiscard]] bool isObscured() const { return _obscured; }
    // The lines the field shows at most now (1 while masked).
    [[nodiscard]] int effectiveMaxLines() const;
    void setMaxLines(int maxLines);
    // A widget at the field's end (the eye button of a secret field).
    void setSuffixWidget(QWidget *widget);

    [[nodiscard]] QWidget *editor() const;
    [[nodiscard]] QLineEdit *lineEditor() const { return _line; }
    [[nodiscard]] QPlainTextEdit *multiLineEditor() const { return _multi; }
    // Lines the wrapping editor shows now.
    [[nodiscard]] int visibleLines() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void lookChanged() override;
    void changeEvent(QEvent *event) override;

private:
    void buildEditor();
    void edited(const QString &raw);
    void submit();
    void placeEditor();
    void restyleEditor();
    [[nodiscard]] int boxHeight() const;
    [[nodiscard]] int lineSpacing() const;
    [[nodiscard]] int belowHeight(int width) const;
    [[nodiscard]] QString belowText() const;
    [[nodiscard]] bool labelFloats() const;
    // Where the text starts, from the outline's start.
    [[nodiscard]] int textStart() const;

    const TextInputStyle &_st;
    TextFormFieldOptions _options;
    QString _text;
    QString _error;
    bool _userChanged = false;
    bool _obscured = false;
    bool _applying = false;
    QLineEdit *_line = nullptr;
    QPlainTextEdit *_multi = nullptr;
    QPointer<QWidget> _suffix;
};

// The fields of one form.
class TextForm final
{
public:
    void add(TextFormField *field);
    // Validates every field; focuses the first one in error. True when all
    // are valid.
    bool validate();

private:
    QList<QPointer<TextFormField>> _fields;
};

class SecretTextFormField final : public TextFormField
{
public:
    // `options.maxLines` are the lines shown once revealed.
    explicit SecretTextFormField(TextFormFieldOptions options, QWidget *parent = nullptr,
                                 const TextInputStyle &st = defaultTextInput);

    void setRevealed(bool revealed);
    [[nodiscard]] Button *eyeButton() const { return _eye; }

    [[nodiscard]] static const Glyph &openEyeGlyph();
    [[nodiscard]] static const Glyph &struckEyeGlyph();

private:
    void refreshEye();

    Button *_eye;
};

enum class ToggleKind { switchToggle, radio, checkBox };

// A painted two-state toggle. Pressing it reports the new value through
// `onChanged`; the value shown is the caller's (set with setValue). Without
// `onChanged` it is disabled.
class CommonToggle : public ui::Control
{
public:
    CommonToggle(ToggleKind kind, bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    [[nodiscard]] bool value() const { return _value; }
    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintSwitch(QPainter &painter);
    void paintRadio(QPainter &painter);
    void paintCheckBox(QPainter &painter);
    [[nodiscard]] QColor stateLayer() const;

    ToggleKind _kind;
    bool _value;
    std::function<void(bool)> _onChanged;
};

class CommonSwitch final : public CommonToggle
{
public:
    CommonSwitch(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr)
        : CommonToggle(ToggleKind::switchToggle, value, std::move(onChanged), parent)
    {
    }
};

// A radio button: pressing an unselected one reports true.
class CommonRadio final : public CommonToggle
{
public:
    CommonRadio(bool selected, std::function<void(bool)> onChanged, QWidget *parent = nullptr)
        : CommonToggle(ToggleKind::radio, selected, std::move(onChanged), parent)
    {
    }
};

// The round check box: the selection mark of selectable rows.
class CommonCheckBox final : public CommonToggle
{
public:
    CommonCheckBox(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr)
        : CommonToggle(ToggleKind::checkBox, value, std::move(onChanged), parent)
    {
    }
};
