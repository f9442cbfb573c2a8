#include "app/widgets/account_portal/lm_buttons.h"

#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/style/account_portal_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace lmbuttons {

namespace {

constexpr double kLabelSize = 15;
constexpr double kTonalSide = 16;

} // namespace

class Face final : public ui::View
{
public:
    Face(bool filled, QString label, double height, QWidget *parent)
        : View(parent)
        , _filled(filled)
        , _label(std::move(label))
        , _height(height)
    {
    }

    void setLabel(const QString &label)
    {
        _label = label;
        updateGeometry();
        update();
    }
    [[nodiscard]] const QString &label() const { return _label; }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(labelStyle().font(look().textScale()));
        const double side = _filled ? defaultLmStyle.controlRadius : kTonalSide;
        return {int(std::ceil(metrics.horizontalAdvance(_label) + 2 * side)), int(_height)};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    [[nodiscard]] int heightForWidth(int) const override { return int(_height); }

protected:
    void lookChanged() override { updateGeometry(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_filled ? lmAccent(look()) : lmFill(look()));
        const double radius = defaultLmStyle.controlRadius;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        const ui::TextStyle style = labelStyle();
        painter.setFont(style.font(look().textScale()));
        painter.setPen(style.color.value_or(Qt::white));
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, _label);
    }

private:
    [[nodiscard]] ui::TextStyle labelStyle() const
    {
        return lmTitleStyle(look(), kLabelSize, _filled ? QColor(Qt::white) : lmAccent(look()));
    }

    bool _filled;
    QString _label;
    double _height;
};

} // namespace lmbuttons

LmButton::LmButton(Tone tone, const QString &label, double height, QWidget *parent)
    : LmPressable(parent)
    , _face(new lmbuttons::Face(tone == Tone::filled, label, height, nullptr))
{
    setChild(_face);
    setPressedScale(defaultLmStyle.pressedScale);
    setAccessibleLabel(label);
}

void LmButton::setLabel(const QString &label)
{
    _face->setLabel(label);
    setAccessibleLabel(label);
}

QString LmButton::label() const
{
    return _face->label();
}

LmFilledButton::LmFilledButton(const QString &label, double height, QWidget *parent)
    : LmButton(Tone::filled, label, height, parent)
{
}

LmTonalButton::LmTonalButton(const QString &label, double height, QWidget *parent)
    : LmButton(Tone::tonal, label, height, parent)
{
}
