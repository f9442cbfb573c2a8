/*
 * Answers questions about displays and the pointer from Qt at the moment of each call and stores
 * nothing. The queries first check that the application object is a GUI one; without it they
 * report no display, or the origin as the pointer, instead of calling into Qt's screen functions.
 */
#include "packages/window/screen_geometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The visible part is set in each case, even when it equals the whole frame.
DisplayGeometry displayOf(const QScreen &screen)
{
    return {QRectF(screen.geometry()), QRectF(screen.availableGeometry())};
}

class GuiScreenGeometry : public ScreenGeometry
{
public:
    [[nodiscard]] std::optional<DisplayGeometry> primaryDisplay() const override
    {
        // The cast also gives null when no application object exists yet, so that case ends in the
        // same empty result.
        const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                    ? QGuiApplication::primaryScreen()
                                    : nullptr;
        if (!screen)
            return std::nullopt;
        return displayOf(*screen);
    }

    [[nodiscard]] QList<DisplayGeometry> displays() const override
    {
        QList<DisplayGeometry> found;
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return found;
        for (const QScreen *screen : QGuiApplication::screens())
            found.append(displayOf(*screen));
        return found;
    }

    [[nodiscard]] QPointF pointerPosition() const override
    {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return {};
        return QPointF(QCursor::pos());
    }
};

} // namespace

std::shared_ptr<ScreenGeometry> makeGuiScreenGeometry()
{
    return std::make_shared<GuiScreenGeometry>();
}
