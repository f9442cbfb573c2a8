#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>

// One display in logical points, origin at the top left of the primary one.
struct DisplayGeometry
{
    QRectF frame;
    // The part not taken by the menu bar and the dock; none when the
    // platform reports none.
    std::optional<QRectF> visible;

    friend bool operator==(const DisplayGeometry &, const DisplayGeometry &) = default;
};

// The platform's screen geometry: the displays and the pointer position.
class ScreenGeometry
{
public:
    virtual ~ScreenGeometry() = default;

    // None on a desktop without displays.
    [[nodiscard]] virtual std::optional<DisplayGeometry> primaryDisplay() const = 0;
    [[nodiscard]] virtual QList<DisplayGeometry> displays() const = 0;
    [[nodiscard]] virtual QPointF pointerPosition() const = 0;
};

// The geometry of the application's screens (`QScreen`) and its cursor
// (`QCursor`); needs the GUI application object.
[[nodiscard]] std::shared_ptr<ScreenGeometry> makeGuiScreenGeometry();

// A fixed geometry for tests.
class FakeScreenGeometry : public ScreenGeometry
{
public:
    std::optional<DisplayGeometry> primary;
    QList<DisplayGeometry> all;
    QPointF pointer;

    [[nodiscard]] std::optional<DisplayGeometry> primaryDisplay() const override { return primary; }
    [[nodiscard]] QList<DisplayGeometry> displays() const override { return all; }
    [[nodiscard]] QPointF pointerPosition() const override { return pointer; }
};
