#pragma once

// An off-screen window for the widget benches: it shows one widget at the
// view's size and renders it into an image, and `settleFrame` does what the
// event loop does after a step.

#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

namespace benchhelpers {

inline constexpr QSize kBenchViewSize(1000, 800);

// The posted events (the window's repaint among them), and the widgets
// dropped since, which are deleted late. Outside a loop they would pile up,
// hidden, and every later step would walk them. Both sides of a comparison
// settle, so that neither delivers the other's posted repaint.
inline void settleFrame()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window that shows one widget at `size`, off screen; `container` is what
// the widget's cells read, when it reads any.
struct ShownWindow
{
    explicit ShownWindow(cells::ProviderContainer *container = nullptr, QSize size = kBenchViewSize)
        : image(size, QImage::Format_ARGB32_Premultiplied)
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        if (container)
            cells::provideContainer(&window, *container);
        window.resize(size);
    }

    template <class W>
    W *show(W *widget)
    {
        widget->setParent(&window);
        widget->setGeometry(QRect(QPoint(0, 0), window.size()));
        window.show();
        // QWidget's own show: a sheet's static show() would open it over a
        // page instead.
        static_cast<QWidget *>(widget)->show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return widget;
    }

    void render() { window.render(&image); }

    QWidget window;
    QImage image;
};

} // namespace benchhelpers
