#pragma once

#include <QApplication>

// The host program's application object. Closing the last window does not
// end the program, and no quit request of the desktop is granted (a
// `quit()`, the desktop's quit or its log-out): each becomes the window
// event "should-terminate", and the application runs its own exit, which
// ends the program with `QCoreApplication::exit`.
class HostApplication : public QApplication
{
public:
    HostApplication(int &argc, char **argv);

    // A failure of an event's handler is reported (and logged by the
    // application) instead of reaching the event loop, which would abort.
    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool event(QEvent *event) override;

private:
    static void reportQuitRequest();
};
