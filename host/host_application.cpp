/*
 * Turns quit requests into a report to the window plug-in and stops exceptions at event dispatch.
 * The session manager's commit request and the Quit event both go through reportQuitRequest.
 */
#include "host/host_application.h"

#include "host/window/window_plugin.h"

#include "platform/cells/errors.h"

#include <QEvent>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

HostApplication::HostApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
#ifndef QT_NO_SESSIONMANAGER
    connect(this, &QGuiApplication::commitDataRequest, this, [](QSessionManager &manager) {
        reportQuitRequest();
        // The log-out waits for the application's own exit; a session
        // manager that allows no interaction cannot be refused.
        if (manager.allowsInteraction()) {
            manager.cancel();
            manager.release();
        }
    });
#endif
}

void HostApplication::reportQuitRequest()
{
    // Without a plug-in instance nothing is reported, yet the Quit event is still refused.
    if (hostwindow::WindowPlugin *plugin = hostwindow::WindowPlugin::instance())
        plugin->handleShouldTerminate();
}

bool HostApplication::event(QEvent *event)
{
    if (event->type() == QEvent::Quit) {
        reportQuitRequest();
        event->ignore();
        // Returning here keeps the event from QApplication, whose handling would end the event
        // loop.
        return true;
    }
    return QApplication::event(event);
}

bool HostApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        cells::reportError(QStringLiteral("event dispatch"), std::current_exception());
        // The sender sees the event as not handled.
        return false;
    }
}
