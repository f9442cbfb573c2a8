#pragma once

// One item of the theme page: a choice group whose choices stand for values
// of T, each with a miniature picture.
//
//   PreviewChoiceGroup<bool> pureBlack({label, glyph}, {false, true}, [](bool on) { setPureBlack(on); });
//   pureBlack.setContent({texts.standard(), texts.pureBlack()}, pureBlackThumbs(content), content.pureBlack);

#include "app/views/theme/mini_screen_thumb.h"
#include "app/widgets/buttons/choice_group.h"

#include <QList>

#include <functional>

template <class T>
class PreviewChoiceGroup final
{
public:
    PreviewChoiceGroup(Info info, QList<T> values, std::function<void(const T &)> onChanged)
        : _values(std::move(values))
    {
        QList<QWidget *> thumbs;
        for (qsizetype i = 0; i < _values.size(); ++i) {
            _thumbs.append(new MiniScreenThumb);
            thumbs.append(_thumbs.back());
        }
        _group = new ChoiceGroup({.info = std::move(info)}, thumbs,
                                 [values = _values, onChanged = std::move(onChanged)](int index) {
                                     if (index >= 0 && index < values.size())
                                         onChanged(values[index]);
                                 });
    }

    // The labels and pictures in the order of the values; `value` chosen.
    void setContent(QList<QString> labels, const QList<MiniThumbContent> &thumbs, const T &value)
    {
        ChoiceGroupContent content = _group->content();
        content.labels = std::move(labels);
        content.selected = int(_values.indexOf(value));
        _group->setContent(content);
        for (qsizetype i = 0; i < _thumbs.size() && i < thumbs.size(); ++i)
            _thumbs[i]->setContent(thumbs[i]);
    }
    void setInfo(Info info)
    {
        ChoiceGroupContent content = _group->content();
        content.info = std::move(info);
        _group->setContent(content);
    }

    // Placed by the page, which then owns it.
    [[nodiscard]] ChoiceGroup *widget() const { return _group; }
    [[nodiscard]] const QList<MiniScreenThumb *> &thumbs() const { return _thumbs; }

private:
    QList<T> _values;
    ChoiceGroup *_group;
    QList<MiniScreenThumb *> _thumbs;
};
