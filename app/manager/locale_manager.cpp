#include "app/manager/locale_manager.h"

#include "app/common/tasks/timing.h"
#include "app/manager/manager_layer.h"
#include "app/providers/app_state_cells.h"

#include "platform/cells/cells.h"

#include <QPointer>

LocaleManager::LocaleManager(cells::ProviderContainer &container, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    showChildOnly(this, child);
}

void LocaleManager::setResolvedLocale(const std::optional<QLocale> &locale)
{
    if (locale == _lastLocale)
        return;
    _lastLocale = locale;
    const QPointer<LocaleManager> self(this);
    runAfterFrame([self, locale] {
        if (self && self->_lastLocale == locale)
            self->_container.notifier(loadedLocaleProvider).setValue(locale);
    });
}
