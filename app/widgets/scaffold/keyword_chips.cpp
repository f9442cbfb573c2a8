/*
 * Turns a list of keywords into chip widgets and flows them over lines. setContent() rebuilds the
 * chips, and place() is the one flow calculation behind the height, the size hint and the
 * geometry, so the three agree.
 */
#include "app/widgets/scaffold/keyword_chips.h"
#include "app/widgets/style/scaffold_style.h"

#include "app/widgets/chips/chip.h"

#include <algorithm>

KeywordChips::KeywordChips(QWidget *parent) : ui::View(parent) {}

void KeywordChips::setContent(KeywordChipsContent content)
{
    const bool sameChips = content.keywords == _content.keywords;
    _content = std::move(content);
    // The existing chips read onDelete from _content when pressed, so they pick up a new callback
    // without a rebuild.
    if (sameChips) {
        return;
    }
    // A chip's own delete may bring the new list, so old chips go later.
    for (CommonChip *chip : std::as_const(_chips)) {
        chip->hide();
        chip->deleteLater();
    }
    _chips.clear();
    for (const QString &keyword : _content.keywords) {
        auto *chip = new CommonChip(
            keyword,
            [this, keyword] {
                if (_content.onDelete) {
                    _content.onDelete(keyword);
                }
            },
            this);
        chip->show();
        _chips.append(chip);
    }
    updateGeometry();
    // The size may be unchanged, and then Qt sends no resize event to place the new chips.
    resizeEvent(nullptr);
}

int KeywordChips::place(int width, QList<QRect> *rects) const
{
    int x = 0;
    int y = 0;
    int line = 0;
    for (const CommonChip *chip : _chips) {
        const QSize size = chip->sizeHint();
        // With a gap of 8, widths 120, 70 and 60 in 200 wrap at the third: 128 + 70 fits, 206 + 60
        // doesn't. A chip at x = 0 stays, however wide, and is cut to the width.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += line + defaultKeywordChips.gap;
            line = 0;
        }
        if (rects) {
            rects->append(QRect(QPoint(x, y), QSize(std::min(size.width(), std::max(0, width)), size.height())));
        }
        x += size.width() + defaultKeywordChips.gap;
        line = std::max(line, size.height());
    }
    return _chips.isEmpty() ? 0 : y + line;
}

int KeywordChips::heightForWidth(int width) const
{
    return place(width, nullptr);
}

QSize KeywordChips::sizeHint() const
{
    int width = 0;
    for (const CommonChip *chip : _chips) {
        width += chip->sizeHint().width() + (width > 0 ? defaultKeywordChips.gap : 0);
    }
    return {width, place(width, nullptr)};
}

void KeywordChips::resizeEvent(QResizeEvent *)
{
    QList<QRect> rects;
    place(width(), &rects);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        QRect rect = rects[i];
        if (rtl) {
            rect.moveLeft(width() - rect.right() - 1);
        }
        _chips[i]->setGeometry(rect);
    }
}
