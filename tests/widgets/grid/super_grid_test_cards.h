#pragma once

// Cards for the edit grid's widget tests: a kit card that counts its
// presses around a body of a given height that shows its title.

#include "app/widgets/cards/card.h"

#include "platform/ui/look/look.h"
#include "platform/ui/controls/view.h"

#include <QPainter>

#include <functional>

namespace supergridcards {

class Body final : public ui::View
{
public:
    Body(QString title, int height)
        : _title(std::move(title))
        , _height(height)
    {
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int) const override { return _height; }
    [[nodiscard]] QSize sizeHint() const override { return {100, _height}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(look().color(&colour::ColorScheme::onSurface));
        QFont font = painter.font();
        font.setPixelSize(15);
        painter.setFont(font);
        painter.drawText(rect().adjusted(16, 12, -16, -12), Qt::AlignLeft | Qt::AlignTop, _title);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look().color(&colour::ColorScheme::primary));
        painter.drawRoundedRect(QRectF(16, height() - 24, std::max(0, width() / 2 - 16), 8), 4, 4);
    }

private:
    QString _title;
    int _height;
};

// A pressable kit card of `height` px; `presses` counts its presses.
inline QWidget *card(const QString &title, int height, int *presses = nullptr)
{
    CommonCardOptions options;
    options.onPressed = [presses] {
        if (presses)
            ++*presses;
    };
    options.padding = QMarginsF();
    return new CommonCard(std::move(options), new Body(title, height));
}

} // namespace supergridcards
