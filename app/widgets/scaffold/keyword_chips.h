#pragma once

// The frame's keywords as removable chips in a wrapping flow: 8 px between
// chips and between lines, mirrored in right-to-left text. The chips report
// their delete; the frame owns the list.
//
//   auto *chips = new KeywordChips(column);
//   chips->setContent({.keywords = keywords, .onDelete = [this](const QString &k) { deleteKeyword(k); }});

#include "platform/ui/controls/view.h"

#include <QList>
#include <QStringList>

#include <functional>

class CommonChip;

struct KeywordChipsContent
{
    QStringList keywords;
    std::function<void(const QString &keyword)> onDelete;
};

class KeywordChips final : public ui::View
{
public:
    explicit KeywordChips(QWidget *parent = nullptr);

    void setContent(KeywordChipsContent content);
    [[nodiscard]] const QList<CommonChip *> &chips() const { return _chips; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The chip rectangles at `width`, left to right; the height of the flow.
    int place(int width, QList<QRect> *rects) const;

    KeywordChipsContent _content;
    QList<CommonChip *> _chips;
};
