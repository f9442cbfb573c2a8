#pragma once

// One row of the custom proxy form, by kind: a text or number field at the
// row's end, a masked field with its eye button, a switch, or a picker that
// shows its value and a chevron; an option row has a remove button before
// it. Plain content in, intents out: the form page turns them into the
// form action's writes.
//
//   auto *row = new ProxyFormRowView(content);
//   row->onText = [](const QString &text) { … };
//   row->setContent(next);   // the same key and kind: updated in place

#include "app/views/profiles/custom/custom_proxy_form_content.h"

#include "platform/ui/controls/view.h"

#include <functional>

class Button;
class CommonSwitch;
class EntryButton;
class FormRow;
class InlineTextField;
class TooltipText;

class ProxyFormRowView final : public ui::View
{
public:
    explicit ProxyFormRowView(const ProxyFormRow &content, QWidget *parent = nullptr);
    ~ProxyFormRowView() override;

    // Whether `content` can be shown by this row without a new one: the
    // same widget key, kind and remove button. A text row's field keeps
    // what is typed; it starts again only in a new row.
    [[nodiscard]] bool fits(const ProxyFormRow &content) const;
    void setContent(const ProxyFormRow &content);
    [[nodiscard]] const ProxyFormRow &content() const { return _content; }

    [[nodiscard]] FormRow *row() const { return _row; }
    [[nodiscard]] InlineTextField *field() const { return _field; }
    [[nodiscard]] Button *eyeButton() const { return _eye; }
    [[nodiscard]] CommonSwitch *toggle() const { return _switch; }
    [[nodiscard]] TooltipText *valueText() const { return _value; }
    [[nodiscard]] EntryButton *removeButton() const { return _remove; }

    // A text or secret row's text after each edit.
    std::function<void(const QString &)> onText;
    // A switch row's new value.
    std::function<void(bool)> onToggle;
    // A picker or list row was tapped.
    std::function<void()> onPressed;
    // The eye button of a secret row.
    std::function<void()> onReveal;
    // The remove button of an option row.
    std::function<void()> onRemove;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void refreshEye();

    ProxyFormRow _content;
    FormRow *_row = nullptr;
    InlineTextField *_field = nullptr;
    Button *_eye = nullptr;
    CommonSwitch *_switch = nullptr;
    TooltipText *_value = nullptr;
    EntryButton *_remove = nullptr;
};

// A row of one action: its title in the primary colour (Add setting, with
// an add button before it) or in the error colour (Delete).
class ProxyFormActionRow final : public ui::View
{
public:
    enum class Tone { primary, error };

    ProxyFormActionRow(QString title, Tone tone, bool withAddButton, std::function<void()> onPressed,
                       QWidget *parent = nullptr);

    [[nodiscard]] FormRow *row() const { return _row; }
    void setTitle(const QString &title);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _title;
    Tone _tone;
    FormRow *_row;
};
