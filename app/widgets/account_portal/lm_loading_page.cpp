/*
 * Fills its whole rectangle with the look's surface colour, while a one-cell grid keeps the
 * spinner centred at its own size instead of stretching it over the page.
 */
#include "app/widgets/account_portal/lm_loading_page.h"

#include "app/widgets/feedback/loading.h"

#include <QGridLayout>
#include <QPainter>

LmLoadingPage::LmLoadingPage(QWidget *parent)
    : ui::View(parent)
    , _spinner(new CommonCircleLoading(this))
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_spinner, 0, 0, Qt::AlignCenter);
}

LmLoadingPage::~LmLoadingPage() = default;

void LmLoadingPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), look().color(&colour::ColorScheme::surface));
}
