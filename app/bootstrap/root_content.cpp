/*
 * Makes one widget the window's whole content, removing its old layout and direct children first.
 */
#include "app/bootstrap/root_content.h"

#include <QVBoxLayout>
#include <QWidget>

void setRootContent(QWidget &window, QWidget *content)
{
    delete window.layout();
    for (QWidget *child : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Child windows such as dialogs are left alone.
        if (!child->isWindow() && child != content)
            child->deleteLater();
    }
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}
