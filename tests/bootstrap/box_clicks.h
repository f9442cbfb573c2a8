#pragma once

// A user's hand on the application's message boxes: it acts on the open box
// from the running event loop, as a real click or key arrives, while the
// code under test waits for the answer.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace boxclicks {

// The open message box, if there is one.
inline QMessageBox *openBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

inline QAbstractButton *buttonNamed(QMessageBox &box, const QString &text)
{
    for (QAbstractButton *button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

using Act = std::function<void(QMessageBox &)>;

// Acts once on the first box that opens, from the running event loop, and
// keeps what the box showed then. It stops with its owner.
class BoxHand
{
public:
    explicit BoxHand(Act act)
        : _act(std::move(act))
    {
        QObject::connect(&_poll, &QTimer::timeout, &_poll, [this] {
            QMessageBox *open = openBox();
            if (!open)
                return;
            _poll.stop();
            found = true;
            format = open->textFormat();
            title = open->windowTitle();
            text = open->text();
            box = open;
            _act(*open);
        });
        _poll.start(1);
    }

    bool found = false;
    Qt::TextFormat format = Qt::AutoText;
    QString title;
    QString text;
    QPointer<QMessageBox> box;

private:
    Act _act;
    QTimer _poll;
};

inline Act clickOn(const QString &text)
{
    return [text](QMessageBox &box) {
        QAbstractButton *button = buttonNamed(box, text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

} // namespace boxclicks
