#pragma once

// The root frame between the window's header strip and the pages: the
// program (a navigator with the home page), a spinner while the stored
// account loads, or the login page while nobody is signed in. Without a
// portal, and until the statement of terms is agreed, it shows the program
// at once (see `gateContent`).
//
// The gate holds the account session (`lmAccountProvider`) from the start,
// so a service set while the program runs is followed at once.
//
// Leaving the program deletes its navigator with every route on it and sets
// the root navigator to none; showing the program again builds a new one
// from the home page, on the dashboard's tab. A switch asked while a child
// handles an event (a click that signs out) is made once that event is
// done, so no widget is deleted under its own handler.

#include "app/views/account/gate_content.h"

#include "platform/cells_widgets/cell_watcher.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace ui {
class Navigator;
} // namespace ui

class LmAuthGate final : public QWidget
{
public:
    // Makes the program's navigator in `parent`: provides the container,
    // adds the home page as the first route and makes it the root navigator.
    using ProgramFactory = std::function<ui::Navigator *(QWidget *parent)>;
    // Makes the login page in `parent`.
    using LoginFactory = std::function<QWidget *(QWidget *parent)>;

    LmAuthGate(cells::ProviderContainer &container, ProgramFactory program, LoginFactory login,
               QWidget *parent = nullptr);
    ~LmAuthGate() override;

    [[nodiscard]] GateShows shows() const { return _shows; }
    // The program's navigator while the program shows, else none.
    [[nodiscard]] ui::Navigator *navigator() const { return _navigator; }
    // The widget shown now.
    [[nodiscard]] QWidget *current() const { return _current; }

    // Runs once each time the program is shown again (after the login page).
    void setOnProgramShown(std::function<void()> callback) { _onProgramShown = std::move(callback); }

private:
    void _ask(GateShows shows);
    void _apply();

    cells::ProviderContainer &_container;
    ProgramFactory _program;
    LoginFactory _login;
    std::function<void()> _onProgramShown;
    GateShows _shows = GateShows::program;
    GateShows _wanted = GateShows::program;
    bool _built = false;
    bool _pending = false;
    QPointer<QWidget> _current;
    QPointer<ui::Navigator> _navigator;
    // Last member: no part runs once the destructor has begun.
    cells::CellWatcher _watch{this};
};
