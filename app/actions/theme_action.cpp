/*
 * Feeds the platform's brightness, text scale and view size into state cells. Brightness and view
 * size go through runAfterFrame holding only a weak pointer, so a callback that outlives the
 * action does nothing; the text scale is written at once. Brightness is read when the callback
 * runs, while the view size is the last one stored before it.
 */
#include "app/actions/theme_action.h"

#include "app/common/tasks/timing.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/state/system_text_scale.h"

#include "platform/cells/cells.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

#include <utility>

namespace theme_action_detail {

class PaletteBrightness final : public PlatformBrightness
{
public:
    Brightness current() const override
    {
        // The cast gives null both without an application object and with one that is not a GUI
        // application.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return Brightness::dark;
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
        return window.lightness() < 128 ? Brightness::dark : Brightness::light;
    }
};

} // namespace theme_action_detail

const cells::Provider<std::shared_ptr<const PlatformBrightness>> platformBrightnessProvider{
    "platformBrightnessProvider",
    [](cells::Ref &) -> std::shared_ptr<const PlatformBrightness> {
        return std::make_shared<theme_action_detail::PaletteBrightness>();
    },
    cells::Lifetime::keepAlive};

const cells::Provider<std::shared_ptr<ThemeAction>> themeActionProvider{
    "themeActionProvider", [](cells::Ref &ref) { return std::make_shared<ThemeAction>(ref.container()); }, cells::Lifetime::keepAlive};

void ThemeAction::updateBrightness()
{
    const std::weak_ptr<ThemeAction> weak = weak_from_this();
    runAfterFrame([weak] {
        if (const std::shared_ptr<ThemeAction> self = weak.lock()) {
            const Brightness brightness = self->_container.read(platformBrightnessProvider)->current();
            self->_container.notifier(systemBrightnessProvider).setValue(brightness);
        }
    });
}

void ThemeAction::setSystemTextScale(double scale)
{
    _container.notifier(systemTextScaleProvider).setValue(scale);
}

void ThemeAction::updateViewSize(const ViewSize &size)
{
    // A stored size doubles as the sign that a callback is registered: 800x600 followed by
    // 1024x768 registers one callback, which publishes 1024x768.
    const bool registered = _pendingViewSize.has_value();
    _pendingViewSize = size;
    if (registered)
        return;
    const std::weak_ptr<ThemeAction> weak = weak_from_this();
    runAfterFrame([weak] {
        const std::shared_ptr<ThemeAction> self = weak.lock();
        if (!self)
            return;
        // Emptied before the cell is set, so a size reported by a listener of that cell registers
        // a new callback.
        const std::optional<ViewSize> pending = std::exchange(self->_pendingViewSize, std::nullopt);
        if (pending)
            self->_container.notifier(viewSizeProvider).setValue(*pending);
    });
}
