#include "app/manager/manager_layer.h"

#include <QVBoxLayout>
#include <QWidget>

void showChildOnly(QWidget *layer, QWidget *child)
{
    auto *layout = new QVBoxLayout(layer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}
