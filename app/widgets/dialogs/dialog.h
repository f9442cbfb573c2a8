#pragma once

// Dialogs: the modal dialog route, the one dialog frame every dialog is drawn
// in, and the input, options and named-URL dialogs on it.
//
//   auto *dialog = new InputDialog({.title = texts.name(), .value = name});
//   std::optional<QString> entered = co_await showCommonDialog<QString>(dialog, this);
//
// A dialog answers by popping its route with a value (`popDialog`); a
// dismissal (the barrier, Escape) answers none.

#include "app/models/input_parsing.h"
#include "app/screen_support/input_filters.h"
#include "app/models/url_entry.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/style/dialog_style.h"
#include "platform/ui/controls/view.h"

#include <QPointer>
#include <QRect>
#include <QSize>

#include <QCoro/QCoroTask>

#include <QList>
#include <QMargins>
#include <QSet>
#include <QString>

#include <any>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Button;
class QScrollArea;
class RowText;
class TextBlockView;

namespace dialog_route {

// Pushes `dialog` on a modal route over the nearest navigator of `context`,
// or over the root navigator without one (`ui::rootNavigator()`): fade and
// scale, 150 ms in and 75 ms out, the scheme's modal scrim as barrier with
// the label "Dismiss". Without `dismissible` neither the barrier nor Escape
// closes it. Answers the value the dialog is popped with; empty when
// dismissed.
[[nodiscard]] QCoro::Task<std::any> show(QWidget *dialog, QWidget *context, bool dismissible);

} // namespace dialog_route

// `dialog` is taken over by the route.
template <class T>
QCoro::Task<std::optional<T>> showCommonDialog(QWidget *dialog, QWidget *context = nullptr, bool dismissible = true)
{
    const std::any result = co_await dialog_route::show(dialog, context, dismissible);
    if (const T *value = std::any_cast<T>(&result))
        co_return *value;
    co_return std::nullopt;
}

// Closes the dialog that holds `widget` with `result` (empty: nothing).
void popDialog(QWidget *widget, std::any result = {});

// The frame: a title line (with an optional control at its end), a content
// box sized from the window (clamp(W − 40, 0, 300) wide, at most
// min(H − 40, 500) high, scrolling beyond) and a row of action buttons. It
// re-lays out when the window is resized.
class CommonDialog : public ui::View
{
public:
    explicit CommonDialog(QWidget *parent = nullptr, const DialogStyle &st = defaultDialog);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    // Shown at the end of the title line; the frame takes it over.
    void setTitleAction(QWidget *action);
    // The content; the frame takes it over.
    void setContent(QWidget *content);
    [[nodiscard]] QWidget *content() const;
    // The action buttons, left to right; the frame takes them over.
    void setActions(const std::vector<QWidget *> &actions);
    // None: the frame's default content padding.
    void setContentPadding(std::optional<QMargins> padding);
    // A lower cap on the content box's height than the window's (the
    // message dialog's 200); none: only the window's.
    void setContentMaxHeight(std::optional<int> height);
    // The widget that takes the focus when the dialog first shows; without
    // one, the first focusable widget does.
    void setInitialFocus(QWidget *widget);
    // While set, a change of the dialog's size keeps `widget` (a field in
    // use) where it stands now, as far as the window allows, instead of
    // centring the dialog again. Null: centred.
    void setPlaceAnchor(QWidget *widget);
    // The anchor and where it stood, in the coordinates of the dialog's
    // parent, when it was set; null when there is none.
    [[nodiscard]] QWidget *placeAnchor() const { return _placeAnchor; }
    [[nodiscard]] int placeAnchorY() const { return _placeAnchorY; }
    // The most the dialog may be high, set by its route while it holds an
    // anchor: the room below the dialog's top. The content scrolls beyond.
    void setHeightCap(std::optional<int> cap);

    // The content box's size now (for layout checks).
    [[nodiscard]] QSize contentBoxSize() const;
    [[nodiscard]] QScrollArea *contentScroll() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    // The frame's parts in a window `window` large, for layout and tests.
    struct Geometry
    {
        QSize size;
        QRect title;
        QRect titleAction;
        QRect box;
        QList<QRect> actions;
    };
    [[nodiscard]] Geometry geometryFor(QSize window) const;
    // The size of the top-level window the frame is measured against.
    [[nodiscard]] QSize windowSize() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void relayout();
    void watchWindow();

    const DialogStyle &_st;
    RowText *_title;
    QPointer<QWidget> _titleAction;
    QScrollArea *_scroll;
    std::vector<QPointer<QWidget>> _actions;
    std::optional<QMargins> _padding;
    std::optional<int> _contentMaxHeight;
    std::optional<int> _heightCap;
    QPointer<QWidget> _watched;
    QPointer<QWidget> _initialFocus;
    QPointer<QWidget> _placeAnchor;
    int _placeAnchorY = 0;
    bool _focused = false;
};

struct InputDialogOptions
{
    QString title;
    QString value;
    QString label;
    QString hint;
    QString suffixText;
    // What "Reset" answers; none: no Reset button.
    std::optional<QString> resetValue;
    TextFieldValidator validator;
    // A secret field: one masked line, up to 5 once revealed.
    bool obscureText = false;
    std::optional<int> maxLength;
    QList<TextInputFilter> inputRules;
    // Focuses the field and selects its whole text on open.
    bool selectAll = false;
};

// One line (or a few) of text. Answers the text as typed on Submit, the
// reset value on Reset, none on Cancel or dismissal.
class InputDialog final : public CommonDialog
{
public:
    explicit InputDialog(InputDialogOptions options, QWidget *parent = nullptr);

    [[nodiscard]] TextFormField *field() const;
    // "Reset" while the text differs from the reset value, else "Cancel".
    [[nodiscard]] Button *firstButton() const;
    [[nodiscard]] Button *submitButton() const;

    // Validates and answers the text; stays open on an error.
    void submit();

private:
    [[nodiscard]] bool offersReset() const;
    void showFirstButton();

    InputDialogOptions _options;
    TextFormField *_field = nullptr;
    TextForm _form;
    Button *_first = nullptr;
    Button *_submit = nullptr;
};

// One choice among `options`, shown as radio rows. Answers the chosen
// option (again when it is the current one); none on Cancel or dismissal.
// The current option is selected and scrolled into view after the first
// frame.
class OptionsDialogBase : public CommonDialog
{
public:
    OptionsDialogBase(const QString &title, const QStringList &texts, int currentIndex, QWidget *parent = nullptr);

    [[nodiscard]] int currentIndex() const { return _current; }
    // The row of option `index`.
    [[nodiscard]] QWidget *row(int index) const;
    [[nodiscard]] int rowCount() const { return int(_rows.size()); }
    // Answers the option at `index`.
    void select(int index) { choose(index); }

protected:
    // Pops the dialog with the option at `index`.
    virtual void choose(int index) = 0;
    void showEvent(QShowEvent *event) override;

private:
    int _current;
    std::vector<QWidget *> _rows;
    bool _scrolled = false;
};

template <class T>
class OptionsDialog final : public OptionsDialogBase
{
public:
    OptionsDialog(const QString &title, QList<T> options, const T &value, std::function<QString(const T &)> textOf,
                  QWidget *parent = nullptr)
        : OptionsDialogBase(title, textsOf(options, textOf), options.indexOf(value), parent)
        , _options(std::move(options))
    {
    }

protected:
    void choose(int index) override { popDialog(this, _options.at(index)); }

private:
    static QStringList textsOf(const QList<T> &options, const std::function<QString(const T &)> &textOf)
    {
        QStringList texts;
        for (const T &option : options)
            texts.append(textOf(option));
        return texts;
    }

    QList<T> _options;
};

// How a batch field parses its text and words its problems.
template <class T>
struct BatchInput
{
    QString label;
    QString tip;
    std::function<ParsedInput<T>(const QString &text)> parse;
    std::function<QString(const InputIssue &issue)> issueMessage;
};

// The multi-line batch field (4 to 10 lines; Enter starts a line) with the
// preview of what will be added as helper text and the first three problems
// by line as error text.
class BatchInputField final : public ui::View
{
public:
    struct Content
    {
        QString label;
        QString tip;
        // The preview ("n to add, m skipped as existing") or the tip.
        QString helperText;
        // Up to three "Line n: message" lines; empty without problems.
        QString errorText;
    };

    explicit BatchInputField(std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);

    void setContent(const Content &content);
    [[nodiscard]] const Content &content() const { return _content; }
    [[nodiscard]] TextFormField *field() const { return _field; }
    [[nodiscard]] QString text() const;
    void setText(const QString &text);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

    // What a parse found, worded: the count to add, the count skipped and
    // each problem's line with its message.
    struct Preview
    {
        int count = 0;
        int skipped = 0;
        QList<std::pair<int, QString>> issues;
    };

    template <class T>
    [[nodiscard]] static std::optional<Preview> previewOf(const BatchInput<T> &batch,
                                                          const std::optional<ParsedInput<T>> &parsed)
    {
        if (!parsed)
            return std::nullopt;
        Preview preview{static_cast<int>(parsed->entries.size()), parsed->skipped, {}};
        for (const InputIssue &issue : parsed->issues)
            preview.issues.append({issue.line, batch.issueMessage(issue)});
        return preview;
    }

    // The field's texts for `text`: the preview while the text is not blank
    // and a parse exists, else the tip; the first three problems.
    [[nodiscard]] static Content contentOf(const QString &label, const QString &tip, const QString &text,
                                           const std::optional<Preview> &preview);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void changed(const QString &text);

    std::function<void(const QString &)> _onChanged;
    Content _content;
    TextFormField *_field = nullptr;
};

// The title-line button that switches between single and batch mode; its
// glyph shows the mode a press switches to.
class BatchToggle final : public ui::View
{
public:
    BatchToggle(std::function<void()> onPressed, QWidget *parent = nullptr);
    void setBatch(bool batch, const QString &tooltip);
    [[nodiscard]] bool isBatch() const { return _batch; }
    [[nodiscard]] Button *button() const { return _button; }

    // The glyph while batch mode is on (back to one entry) and while off.
    [[nodiscard]] static const Glyph &singleEntryGlyph();
    [[nodiscard]] static const Glyph &batchGlyph();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_theme;
    Button *_button;
    bool _batch = false;
};

struct NamedUrlDialogOptions
{
    QString title;
    QString label;
    QString url;
    // The URL field's label and the name its messages use; empty: "URL".
    QString urlLabel;
    // The batch field's helper text; empty: "One URL per line".
    QString batchTip;
    TextFieldValidator labelValidator;
    // Replaces the built-in URL check.
    TextFieldValidator urlValidator;
    bool allowBatch = false;
    QSet<QString> existingUrls;
    bool withAgeSecretKey = false;
};

// One URL with an optional name (and age secret key), or many URLs in batch
// mode. Answers a QList<UrlEntry>: one entry in single mode (texts trimmed),
// one per accepted URL in batch mode; none on Cancel or dismissal.
class NamedUrlDialog final : public CommonDialog
{
public:
    explicit NamedUrlDialog(NamedUrlDialogOptions options, QWidget *parent = nullptr);

    [[nodiscard]] bool isBatch() const;
    void toggleBatch();
    [[nodiscard]] bool canSubmit() const;
    void submit();

    [[nodiscard]] TextFormField *nameField() const;
    [[nodiscard]] TextFormField *urlField() const;
    [[nodiscard]] TextFormField *ageSecretKeyField() const;
    [[nodiscard]] BatchInputField *batchField() const;
    [[nodiscard]] Button *submitButton() const { return _submit; }
    [[nodiscard]] BatchToggle *batchToggle() const { return _toggle; }
    // The latest parse of the batch text; none before batch mode.
    [[nodiscard]] const std::optional<ParsedInput<QString>> &parsed() const { return _parsed; }

    // The URL check of the single form and of each batch line.
    [[nodiscard]] std::optional<QString> validateUrl(const QString &text) const;
    [[nodiscard]] std::optional<QString> validateBatchUrl(const QString &text) const;
    [[nodiscard]] BatchInput<QString> batchInput() const;

private:
    [[nodiscard]] QString urlLabel() const;
    void batchChanged(const QString &text);
    void refresh();

    NamedUrlDialogOptions _options;
    bool _batch = false;
    std::optional<ParsedInput<QString>> _parsed;
    QWidget *_single;
    TextFormField *_name;
    TextFormField *_url;
    TextFormField *_key = nullptr;
    TextForm _form;
    BatchInputField *_batchField;
    QWidget *_body;
    Button *_submit;
    BatchToggle *_toggle = nullptr;
};
