/*
 * Keeps a ribbon's message in step with the safe-mode cell. Listening starts in the constructor,
 * but nothing shows until mountRibbon supplies a window; from then on showBanner reads the cell
 * afresh at every notice.
 */
#include "app/manager/app_env_manager.h"

#include "app/manager/manager_layer.h"
#include "app/providers/app_state_cells.h"
#include "app/widgets/scaffold/corner_ribbon.h"

#include "platform/cells/cells.h"

AppEnvManager::AppEnvManager(cells::ProviderContainer &container, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    showChildOnly(this, child);
    _safeMode = std::make_unique<cells::Subscription>(container.listen(
        safeModeProvider,
        [this](bool) { showBanner(); }));
}

void AppEnvManager::mountRibbon(QWidget *window)
{
    if (_ribbon || !window)
        return;
    _ribbon = mountCornerRibbon(window);
    showBanner();
}

void AppEnvManager::showBanner()
{
    if (_ribbon)
        _ribbon->setMessage(bannerMessage(_container.read(safeModeProvider)).value_or(QString()));
}

AppEnvManager::~AppEnvManager()
{
    // The listener goes first because its callback captures this. The QPointer is null if the
    // ribbon has already been destroyed, and deleting null does nothing.
    _safeMode.reset();
    delete _ribbon.data();
}

std::optional<QString> AppEnvManager::bannerMessage(bool safeMode)
{
    if (!safeMode)
        return std::nullopt;
    return QStringLiteral("SAFE MODE");
}
