/*
 * Puts the start-up error application into the main window, wired to the failure's texts and
 * callbacks. `show` loads the language, builds the page, makes it the root content and then spawns
 * a task that corrects its brightness later.
 */
#include "app/bootstrap/init_error_presenter.h"

#include "app/bootstrap/desktop_appearance.h"
#include "app/bootstrap/root_content.h"
#include "app/l10n/l10n.h"
#include "app/shell/init_error_page.h"

#include "platform/cells/task.h"

#include <QLocale>

namespace init_error_presenter_detail {

// Follows the system's mode once the portal answers; light until then.
QCoro::Task<> followSystemBrightness(QPointer<InitErrorApp> app)
{
    // Lives in the coroutine's frame, so it is still there when the awaited answer arrives.
    PortalAppearance portal;
    const Brightness brightness = co_await portal.brightness();
    // The page may be destroyed during the wait; the guarded pointer is then null and the answer
    // is dropped.
    if (app)
        app->setBrightness(brightness == Brightness::dark ? colour::Brightness::dark : colour::Brightness::light);
}

} // namespace init_error_presenter_detail

InitErrorAppPresenter::InitErrorAppPresenter(QWidget *window, std::function<void(const QString &)> copyText)
    : _window(window)
    , _copyText(std::move(copyText))
{
}

void InitErrorAppPresenter::show(InitFailure failure)
{
    if (!_window)
        return;
    // The saved language is not available here: the system's, English
    // when it has no catalogue.
    AppLocalizations::load(Locale::fromQLocale(QLocale::system()));
    InitErrorParams params;
    params.error = std::move(failure.error);
    params.stack = std::move(failure.stack);
    params.onClearData = std::move(failure.clearData);
    params.onExit = std::move(failure.exit);
    params.copyText = _copyText;
    auto *app = new InitErrorApp(std::move(params));
    _shown = app;
    setRootContent(*_window, app);
    cells::spawn(init_error_presenter_detail::followSystemBrightness(app), QStringLiteral("error app brightness"));
}

InitErrorApp *InitErrorAppPresenter::shown() const
{
    // The cast holds because `show`, which sets `_shown`, stores an `InitErrorApp` there.
    return static_cast<InitErrorApp *>(_shown.data());
}
