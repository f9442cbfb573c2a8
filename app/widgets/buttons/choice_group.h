#pragma once

// A header and its choices as cards that wrap onto further lines: each a
// picture the owner gives (hidden from assistive technology) and a one-line
// label, the chosen one selected (also for assistive technology). A tap
// reports the choice's index, also for the one already chosen.
//
//   auto *group = new ChoiceGroup({.info = {texts.themeMode(), sunGlyph()}, .labels = {"Auto", "Light", "Dark"}},
//                                 {autoThumb, lightThumb, darkThumb}, [](int index) { choose(index); });
//   group->setContent({... .selected = 1});

#include "app/widgets/cards/card.h"
#include "app/widgets/style/choice_style.h"

#include "platform/ui/controls/view.h"

#include <QList>
#include <QString>

#include <functional>

class TooltipText;

struct ChoiceGroupContent
{
    Info info;
    QList<QString> labels;
    // The chosen index; none chosen outside 0..labels - 1.
    int selected = -1;

    friend bool operator==(const ChoiceGroupContent &, const ChoiceGroupContent &) = default;
};

class ChoiceButton final : public ui::View
{
public:
    ChoiceButton(QWidget *thumb, std::function<void()> onTap, QWidget *parent = nullptr,
                 const ChoiceGroupStyle &st = defaultChoiceGroup);

    void setLabel(const QString &label);
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return _selected; }
    [[nodiscard]] CommonCard *card() const { return _card; }
    [[nodiscard]] QWidget *thumb() const { return _thumb; }
    [[nodiscard]] QString label() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyleLabel();

    const ChoiceGroupStyle &_st;
    CommonCard *_card;
    QWidget *_thumb;
    TooltipText *_label;
    bool _selected = false;
};

class ChoiceGroup final : public ui::View
{
public:
    // One thumb per label of the content; the group takes them.
    ChoiceGroup(ChoiceGroupContent content, QList<QWidget *> thumbs, std::function<void(int index)> onChanged,
                QWidget *parent = nullptr, const ChoiceGroupStyle &st = defaultChoiceGroup);

    void setContent(const ChoiceGroupContent &content);
    [[nodiscard]] const ChoiceGroupContent &content() const { return _content; }
    [[nodiscard]] const QList<ChoiceButton *> &buttons() const { return _buttons; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the buttons at `width` (when `apply`); gives the height taken.
    int layoutAt(int width, bool apply) const;

    const ChoiceGroupStyle &_st;
    ChoiceGroupContent _content;
    InfoHeader *_header = nullptr;
    QList<ChoiceButton *> _buttons;
    std::function<void(int)> _onChanged;
};
