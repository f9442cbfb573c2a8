#pragma once

// The row of a form: a grouped card row with a title at one end and an
// optional trailing view (the current value, a switch, a chevron) at the
// other, an optional leading view (as a rule an EntryButton), a tap and an
// invalid mark (the error border).
//
//   auto *row = new FormRow({.title = texts.name()});
//   row->setTrailing(FormRow::trailingText(proxy.name));
//   row->setOnPressed([this] { editName(); });

#include "platform/ui/controls/view.h"
#include "platform/ui/look/text_style.h"

#include <QPointer>

#include <functional>
#include <optional>

struct FormRowStyle;
class DecorationListItem;
class TooltipText;

struct FormRowContent
{
    QString title;
    // Over the list title style.
    std::optional<ui::TextStyle> titleStyle;
    bool invalid = false;
    // The title in the error colour (a row that deletes).
    bool destructive = false;
    friend bool operator==(const FormRowContent &, const FormRowContent &) = default;
};

class FormRow final : public ui::View
{
public:
    explicit FormRow(FormRowContent content = {}, QWidget *parent = nullptr);
    FormRow(FormRowContent content, const FormRowStyle &style, QWidget *parent);
    ~FormRow() override;

    void setContent(FormRowContent content);
    [[nodiscard]] const FormRowContent &content() const { return _content; }
    // Takes the views; null removes them.
    void setLeading(QWidget *leading);
    void setTrailing(QWidget *trailing);
    [[nodiscard]] QWidget *leading() const { return _leading; }
    [[nodiscard]] QWidget *trailing() const { return _trailing; }
    [[nodiscard]] TooltipText *titleView() const { return _title; }
    [[nodiscard]] DecorationListItem *item() const { return _item; }

    // A value text for the trailing end: one line, cut with an ellipsis.
    [[nodiscard]] static TooltipText *trailingText(const QString &text);

    // The row's tap; none leaves it without press feedback.
    void setOnPressed(std::function<void()> onPressed);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Line;
    void rebuild();
    void restyle();

    const FormRowStyle &_style;
    FormRowContent _content;
    QPointer<QWidget> _leading;
    QPointer<QWidget> _trailing;
    Line *_line = nullptr;
    TooltipText *_title = nullptr;
    DecorationListItem *_item = nullptr;
    std::function<void()> _onPressed;
};
