#pragma once

class QWidget;

// What the host program gives the application library at start.
struct HostServices
{
    // The one main window, hidden until the application shows it through
    // the "window" channel. The application's content goes inside it.
    QWidget &mainWindow;
};

// The application library's entry point. The host runs it once, after its
// plug-ins have registered and before its event loop starts; the
// application then talks to the host only through the method channels.
void larkmoorAppMain(HostServices &host);
