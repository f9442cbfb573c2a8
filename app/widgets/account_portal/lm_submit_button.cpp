/*
 * Stacks a button and a busy box in the same rectangle and shows one of them at a time. setBusy()
 * swaps the two, while the tap action stays on the button throughout, so it can be set or replaced
 * while busy. Size hints come from the button and the fixed height, so the swap does not move the
 * layout.
 */
#include "app/widgets/account_portal/lm_submit_button.h"

#include "app/widgets/account_portal/lm_buttons.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/style/account_portal_style.h"

#include <QPainter>

namespace lmsubmit {

namespace {

constexpr double kHeight = 48;
constexpr double kBusyOpacity = 0.6;
constexpr int kSpinner = 22;

} // namespace

class BusyBox final : public ui::View
{
public:
    explicit BusyBox(QWidget *parent)
        : View(parent)
        , _spinner(new CommonCircleLoading(this, {.color = QColor(Qt::white)}))
    {
        _spinner->setFixedSize(kSpinner, kSpinner);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        // Centred by hand, as no layout holds the spinner: in a 300 by 48 box it sits at 139, 13.
        _spinner->move((width() - kSpinner) / 2, (height() - kSpinner) / 2);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = lmAccent(look());
        fill.setAlphaF(float(kBusyOpacity));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), defaultLmStyle.controlRadius, defaultLmStyle.controlRadius);
    }

private:
    CommonCircleLoading *_spinner;
};

} // namespace lmsubmit

LmSubmitButton::LmSubmitButton(const QString &label, QWidget *parent)
    : View(parent)
    , _button(new LmButton(ButtonKind::filled, label, lmsubmit::kHeight, this))
    , _busyBox(new lmsubmit::BusyBox(this))
{
    // Matches the initial _busy of false; setBusy(false) would return early and leave both
    // showing.
    _busyBox->hide();
}

LmSubmitButton::~LmSubmitButton() = default;

void LmSubmitButton::setOnTap(std::function<void()> onTap)
{
    _button->setOnPressed(std::move(onTap));
}

void LmSubmitButton::setBusy(bool busy)
{
    if (busy == _busy)
        return;
    _busy = busy;
    _button->setVisible(!busy);
    _busyBox->setVisible(busy);
}

void LmSubmitButton::click()
{
    // A call in code does not pass through the mouse, so hiding the button is not relied on to
    // stop it.
    if (!_busy)
        _button->click();
}

QSize LmSubmitButton::sizeHint() const
{
    return {_button->sizeHint().width(), int(lmsubmit::kHeight)};
}

int LmSubmitButton::heightForWidth(int) const
{
    return int(lmsubmit::kHeight);
}

void LmSubmitButton::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // Both are sized, the hidden one too, so either is in place when setBusy() shows it.
    _button->setGeometry(rect());
    _busyBox->setGeometry(rect());
}
