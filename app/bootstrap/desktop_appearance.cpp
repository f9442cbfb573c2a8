/*
 * Answers what the desktop prefers in brightness, accent colour, motion and text size, read over
 * the session bus from the settings portal, with the toolkit's palette standing in when no colour
 * scheme is known. Free functions read one setting and turn its raw value into a checked one;
 * PortalAppearance caches four of these values as optionals, where none means unknown. The cache
 * is filled by `load`, by `brightness` for the scheme alone, and by the portal's change signal.
 * `load`, the signal and a palette change end in `announce`, which compares the effective values
 * with those last known and emits only real differences.
 */
#include "app/bootstrap/desktop_appearance.h"

#include "app/foundation/text/common_print.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

#include <QCoro/QCoroDBusPendingCall>

#include <cmath>

namespace desktop_appearance_detail {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
// Animations and text scale are looked up in this second namespace; colour scheme and reduced
// motion are in the one above.
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString reducedMotionKey = QStringLiteral("reduced-motion");
const QString animationsKey = QStringLiteral("enable-animations");
const QString textScaleKey = QStringLiteral("text-scaling-factor");

// Answers that mean the portal or the setting is not there, not a failure.
bool meansAbsent(const QString &errorName)
{
    // NoReply is also what QtDBus reports when a call times out, so a portal too slow to answer
    // counts as one without the setting.
    return errorName == u"org.freedesktop.DBus.Error.ServiceUnknown"
           || errorName == u"org.freedesktop.DBus.Error.NameHasNoOwner"
           || errorName == u"org.freedesktop.DBus.Error.UnknownMethod"
           || errorName == u"org.freedesktop.portal.Error.NotFound"
           || errorName == u"org.freedesktop.DBus.Error.NoReply";
}

// Reads one appearance setting; none when the portal or the key is absent.
// Other errors raise.
QCoro::Task<std::optional<QVariant>> readSetting(QString key, QString nameSpace = appearanceNamespace)
{
    // The strings are taken by value because they must live in the coroutine's frame across the
    // await; references to a caller's temporaries could dangle.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("ReadOne"));
    // The portal expects the namespace first, the reverse of this function's own parameter order.
    call << nameSpace << key;
    // The portal answers at once or not at all: the wait is short.
    const QDBusPendingCall pending = bus.asyncCall(call, 1000);
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (meansAbsent(reply.errorName()))
            co_return std::nullopt;
        throw std::runtime_error((reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString());
    }
    // An answer without arguments must be caught here, since taking the front of an empty list is
    // undefined.
    if (reply.arguments().isEmpty())
        throw std::runtime_error("the portal answered nothing");
    QVariant value = reply.arguments().front();
    // The value comes wrapped in one or more variants.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    co_return value;
}

// A setting for the cache, none when absent; a failure is logged and
// counts as absent.
QCoro::Task<std::optional<QVariant>> readLogged(QString nameSpace, QString key)
{
    // Turning failures into none here lets `load` go on to its remaining reads after one has
    // failed.
    try {
        co_return co_await readSetting(key, nameSpace);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("Failed to read ") + nameSpace + u' ' + key + QStringLiteral(": ")
                              + compactError(e),
                          LogLevel::warning);
    }
    co_return std::nullopt;
}

Brightness paletteBrightness()
{
    // The palette belongs to QGuiApplication; without one, as under a plain QCoreApplication or
    // before any application exists, the answer is dark.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Brightness::dark;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, so 127 still counts as dark and 128 as light.
    return window.lightness() < 128 ? Brightness::dark : Brightness::light;
}

} // namespace desktop_appearance_detail

using namespace desktop_appearance_detail;

std::optional<qint64> accentFromPortalRgb(double red, double green, double blue)
{
    // One component outside 0 to 1, or not finite, discards the whole colour; nothing is clamped.
    const auto inRange = [](double v) { return std::isfinite(v) && v >= 0.0 && v <= 1.0; };
    if (!inRange(red) || !inRange(green) || !inRange(blue))
        return std::nullopt;
    // Packs an opaque ARGB value. Red 1.0, green 0.5 and blue 0.0 become 255, 128 (127.5 rounds
    // up) and 0, giving 0xFFFF8000. The shifts work on qint64 because 0xFF shifted by 24 does not
    // fit a signed 32-bit int.
    const auto byte = [](double v) { return qint64(std::lround(v * 255.0)); };
    return (qint64(0xFF) << 24) | (byte(red) << 16) | (byte(green) << 8) | byte(blue);
}

std::optional<double> textScaleFromPortal(const QVariant &value)
{
    bool ok = false;
    const double scale = value.toDouble(&ok);
    // A zero, negative or non-numeric factor becomes none, which `textScale` then answers as 1.0.
    if (!ok || !std::isfinite(scale) || scale <= 0)
        return std::nullopt;
    return scale;
}

std::optional<Brightness> brightnessFromPortalScheme(uint scheme)
{
    // Zero and unknown codes give none, leaving the choice to the palette. A value that does not
    // convert to a number arrives here as 0 and ends the same way.
    switch (scheme) {
    case 1:
        return Brightness::dark;
    case 2:
        return Brightness::light;
    default:
        return std::nullopt;
    }
}

DynamicColorSeeds dynamicColorSeeds(const std::optional<QList<qint64>> &palette, const std::optional<qint64> &accent)
{
    // Tones 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 99 and 100.
    constexpr qsizetype paletteSize = 13;
    // Positions in the list of tones above: index 4 holds tone 40 for the light seed, index 8 tone
    // 80 for the dark one.
    constexpr qsizetype tone40 = 4;
    constexpr qsizetype tone80 = 8;
    DynamicColorSeeds seeds;
    if (accent)
        seeds.accentColor = *accent;
    // A shorter list is ignored as a whole, which also keeps both lookups in range; the accent set
    // above still stands.
    if (palette && palette->size() >= paletteSize) {
        // The mask drops sign extension: a colour stored as -16776961 becomes 0xFF0000FF.
        seeds.lightSeed = palette->at(tone40) & 0xFFFFFFFF;
        seeds.darkSeed = palette->at(tone80) & 0xFFFFFFFF;
    }
    return seeds;
}

QCoro::Task<DynamicColorSeeds> readDynamicColor(DesktopAppearance &appearance)
{
    // Each read has its own try block, so a failed palette does not cost the accent colour. The
    // appearance is held by reference and must outlive both awaits.
    std::optional<QList<qint64>> palette;
    try {
        palette = co_await appearance.corePalette();
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("Failed to get core palette: ") + compactError(e), LogLevel::warning);
    }
    std::optional<qint64> accent;
    try {
        accent = co_await appearance.accentColor();
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("Failed to get accent color: ") + compactError(e), LogLevel::warning);
    }
    co_return dynamicColorSeeds(palette, accent);
}

QCoro::Task<std::optional<QList<qint64>>> PortalAppearance::corePalette()
{
    // No palette is offered here, so with this class the seeds carry at most an accent colour.
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> PortalAppearance::accentColor()
{
    const std::optional<QVariant> value = co_await readSetting(QStringLiteral("accent-color"));
    if (!value)
        co_return std::nullopt;
    // QtDBus leaves a structure it has no registered type for as a QDBusArgument, to be unpacked
    // by hand; any other type is raised as an error, which `readDynamicColor` logs.
    if (value->userType() != qMetaTypeId<QDBusArgument>())
        throw std::runtime_error("the accent colour is not a structure");
    const QDBusArgument argument = value->value<QDBusArgument>();
    double red = -1;
    double green = -1;
    double blue = -1;
    argument.beginStructure();
    argument >> red >> green >> blue;
    argument.endStructure();
    co_return accentFromPortalRgb(red, green, blue);
}

PortalAppearance::PortalAppearance(QObject *parent)
    : DesktopAppearance(parent)
    , _knownBrightness(paletteBrightness())
{
    // The filter hears palette changes, so the application object must exist before this one is
    // built; otherwise they go unnoticed.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The slot's argument types are looked up by name, and QtDBus names
        // its variant type only once it has read one.
        qRegisterMetaType<QDBusVariant>();
        // SLOT matches by text at run time: changing the signature of `settingChanged` without
        // this string still compiles, but the connection fails. That is only logged, and reading
        // settings goes on working.
        if (!bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                         SLOT(settingChanged(QString, QString, QDBusVariant)))) {
            commonPrint().log(QStringLiteral("desktop settings changes are not followed: ")
                                  + bus.lastError().message(),
                              LogLevel::warning);
        }
    }
}

QCoro::Task<Brightness> PortalAppearance::brightness()
{
    const QPointer<PortalAppearance> self(this);
    std::optional<Brightness> scheme;
    try {
        const std::optional<QVariant> value = co_await readSetting(colorSchemeKey);
        scheme = value ? brightnessFromPortalScheme(value->toUInt()) : std::nullopt;
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("Failed to get color scheme: ") + compactError(e), LogLevel::warning);
    }
    // Once the object is gone, the answer is built from the local value and the palette alone; no
    // member may be touched.
    if (!self)
        co_return scheme ? *scheme : paletteBrightness();
    _scheme = scheme;
    // The result is recorded without a signal, because the caller receives it directly; a later
    // `announce` then emits only if the brightness differs from this answer.
    _knownBrightness = current();
    co_return _knownBrightness;
}

Brightness PortalAppearance::current() const
{
    // Without a preference, the toolkit's palette tells.
    return _scheme ? *_scheme : paletteBrightness();
}

bool PortalAppearance::reduceMotion() const
{
    // An explicit reduced-motion value wins even when it is false: with animations also switched
    // off, the answer is still false. The animations switch decides only while that value is
    // unknown, and with both unknown motion stays on.
    if (_reducedMotion)
        return *_reducedMotion;
    return _animations && !*_animations;
}

double PortalAppearance::textScale() const
{
    return _textScale.value_or(1.0);
}

QCoro::Task<> PortalAppearance::load()
{
    // The reads may outlast the object.
    const QPointer<PortalAppearance> self(this);
    // The reads run one after another, each waiting up to a second, and are kept in locals so that
    // the members change together, after the check that the object still exists.
    const std::optional<QVariant> scheme = co_await readLogged(appearanceNamespace, colorSchemeKey);
    const std::optional<QVariant> reduced = co_await readLogged(appearanceNamespace, reducedMotionKey);
    const std::optional<QVariant> animations = co_await readLogged(interfaceNamespace, animationsKey);
    const std::optional<QVariant> textScale = co_await readLogged(interfaceNamespace, textScaleKey);
    if (!self)
        co_return;
    _textScale = textScale ? textScaleFromPortal(*textScale) : std::nullopt;
    _scheme = scheme ? brightnessFromPortalScheme(scheme->toUInt()) : std::nullopt;
    // Only the value 1 asks for less motion. An absent setting must stay none rather than false,
    // or it would hide the animations switch in `reduceMotion`.
    _reducedMotion = reduced ? std::optional<bool>(reduced->toUInt() == 1) : std::nullopt;
    _animations = animations ? std::optional<bool>(animations->toBool()) : std::nullopt;
    announce();
}

void PortalAppearance::settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    takeSetting(nameSpace, key, value.variant());
    announce();
}

void PortalAppearance::takeSetting(const QString &nameSpace, const QString &key, const QVariant &value)
{
    // The key counts only together with its namespace; changes to other settings fall through and
    // leave the cache as it was.
    if (nameSpace == appearanceNamespace && key == colorSchemeKey)
        _scheme = brightnessFromPortalScheme(value.toUInt());
    else if (nameSpace == appearanceNamespace && key == reducedMotionKey)
        _reducedMotion = value.toUInt() == 1;
    else if (nameSpace == interfaceNamespace && key == animationsKey)
        _animations = value.toBool();
    else if (nameSpace == interfaceNamespace && key == textScaleKey)
        _textScale = textScaleFromPortal(value);
}

void PortalAppearance::announce()
{
    // Effective values are compared, not the cached settings: a scheme going from none to dark
    // over a dark palette emits nothing. Each known value is stored before its signal, so a
    // listener that leads back here does not set off the same signal again.
    if (const Brightness now = current(); now != _knownBrightness) {
        _knownBrightness = now;
        Q_EMIT brightnessChanged();
    }
    if (const bool reduce = reduceMotion(); reduce != _knownReduceMotion) {
        _knownReduceMotion = reduce;
        Q_EMIT reduceMotionChanged(reduce);
    }
    if (const double scale = textScale(); scale != _knownTextScale) {
        _knownTextScale = scale;
        Q_EMIT textScaleChanged(scale);
    }
}

bool PortalAppearance::eventFilter(QObject *watched, QEvent *event)
{
    // A known scheme overrides the palette, so a palette change matters only without one. The
    // event is passed on in either case.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange && !_scheme)
        announce();
    return DesktopAppearance::eventFilter(watched, event);
}
