#pragma once

// Shows the start-up error application as the main window's only content,
// in the system's language and light or dark mode.

#include "app/bootstrap/startup_seams.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class InitErrorApp;

class InitErrorAppPresenter final : public InitErrorPresenter
{
public:
    // `copyText` puts a text on the clipboard.
    InitErrorAppPresenter(QWidget *window, std::function<void(const QString &)> copyText);
    void show(InitFailure failure) override;

    // The application shown last, null before.
    [[nodiscard]] InitErrorApp *shown() const;

private:
    QPointer<QWidget> _window;
    std::function<void(const QString &)> _copyText;
    QPointer<QWidget> _shown;
};
