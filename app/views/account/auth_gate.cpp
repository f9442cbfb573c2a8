#include "app/views/account/auth_gate.h"

#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/actions/lm_simple_mode.h"
#include "app/actions/shell_action.h"
#include "app/widgets/boxes/surface_box.h"
#include "app/widgets/feedback/loading.h"

#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include <QMetaObject>
#include <QVBoxLayout>

LmAuthGate::LmAuthGate(cells::ProviderContainer &container, ProgramFactory program, LoginFactory login,
                       QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _program(std::move(program))
    , _login(std::move(login))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cells::provideContainer(this, container);
    _watch.part([this](cells::Ref &ref) { _ask(gateContent(ref).shows); }, QStringLiteral("sign-in gate"));

    // The simple mode's stored flag is read once, without waiting for it.
    cells::spawn(container.read(lmSimpleModeProvider)->init(), QStringLiteral("reading the simple mode"));
    // The session lives as long as the program, so that it follows a
    // change of service (the Developer page, a restore) from the first one
    // on. The stored account is read once, and only when there is a portal
    // to sign in to.
    const std::shared_ptr<LmAccount> account = container.read(lmAccountProvider);
    const LmAccountState state = container.read(lmAccountStateProvider);
    if (state.setUp && state.stage == LmAuthStage::initializing)
        cells::spawn(account->init(), QStringLiteral("reading the stored account"));
}

LmAuthGate::~LmAuthGate()
{
    _watch.close();
    if (_navigator && ui::rootNavigator() == _navigator)
        ui::setRootNavigator(nullptr);
}

void LmAuthGate::_ask(GateShows shows)
{
    _wanted = shows;
    if (!_built) {
        // The first frame is built at once, so the program exists as soon as
        // the gate does.
        _built = true;
        _apply();
        return;
    }
    if (_pending)
        return;
    _pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _pending = false;
            _apply();
        },
        Qt::QueuedConnection);
}

void LmAuthGate::_apply()
{
    if (_current && _wanted == _shows)
        return;
    const bool cameBack = _current && _shows != GateShows::program;
    // A sign-in starts the program again from its home page, on the
    // dashboard's tab (the simple home in simple mode), not on the page the
    // sign-out or the change of service left.
    if (_current && _shows == GateShows::login && _wanted == GateShows::program)
        _container.read(shellActionProvider)->showPage(PageLabel::dashboard);
    if (_current) {
        if (_navigator) {
            if (ui::rootNavigator() == _navigator)
                ui::setRootNavigator(nullptr);
            _navigator = nullptr;
        }
        // A sign-out or a change of service while the program runs leaves
        // every page it shows.
        ui::leavePage(_current);
        delete _current.data();
    }
    _shows = _wanted;
    QWidget *next = nullptr;
    switch (_shows) {
    case GateShows::program:
        _navigator = _program(this);
        next = _navigator;
        break;
    case GateShows::loading: {
        // The spinner, which centres itself in the page, on the surface.
        auto *page = new SurfaceBox({.role = &colour::ColorScheme::surface}, this);
        page->setChild(new CommonCircleLoading);
        next = page;
        break;
    }
    case GateShows::login:
        next = _login ? _login(this) : new QWidget(this);
        break;
    }
    _current = next;
    layout()->addWidget(next);
    next->show();
    if (_shows == GateShows::program && cameBack && _onProgramShown)
        _onProgramShown();
}
