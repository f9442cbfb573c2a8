/*
 * Checks network values typed as text. The public checks turn a helper's yes or no into none or a
 * localized message. A listen address is cut into host and port, and its host goes through
 * isListenHost, which hands plain names to the same isHost that validateHost uses. An IP matcher
 * without a known prefix falls through to the CIDR check.
 */
#include "app/widgets/core_options/config_validators.h"

#include "app/foundation/text/cidr.h"
#include "app/l10n/l10n.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace configvalidators {

constexpr int kMaxPort = 65535;
constexpr qsizetype kMaxHostLength = 253;

const QRegularExpression &portRangePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})(?:-([0-9]{1,5}))?$"));
    return pattern;
}

const QRegularExpression &portPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,5}$"));
    return pattern;
}

const QRegularExpression &domainLabelPattern()
{
    // One character, or up to 1 + 61 + 1 = 63 with no hyphen at either end.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?$"));
    return pattern;
}

bool isIpv6(const QString &host)
{
    QHostAddress address;
    // setAddress takes IPv4 too, so the protocol decides.
    return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool isHost(const QString &host)
{
    if (host.contains(QLatin1Char(':')))
        return isIpv6(host);
    if (host.size() > kMaxHostLength)
        return false;
    // An IPv4 address passes as labels of digits. Empty parts are kept by the split and fail the
    // pattern, so an empty host, "a..b" and a trailing dot are refused.
    const QStringList labels = host.split(QLatin1Char('.'));
    return std::all_of(labels.begin(), labels.end(),
                       [](const QString &label) { return domainLabelPattern().match(label).hasMatch(); });
}

bool isListenHost(const QString &host)
{
    if (host.isEmpty())
        return true;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return isIpv6(host.mid(1, host.size() - 2));
    // An IPv6 address needs brackets here, or its own colons would blur where the port begins;
    // isHost alone would accept it bare.
    if (host.contains(QLatin1Char(':')))
        return false;
    return isHost(host);
}

bool isListenPort(const QString &port)
{
    if (!portPattern().match(port).hasMatch())
        return false;
    // At most five digits get here, so toInt cannot overflow.
    const int value = port.toInt();
    return value >= 1 && value <= kMaxPort;
}

} // namespace configvalidators

std::optional<QString> validateCidr(const std::optional<QString> &text, const AppLocalizations &texts)
{
    if (isCidr(text.value_or(QString())))
        return std::nullopt;
    return texts.invalidCidrContent();
}

std::optional<QString> validatePortRange(const std::optional<QString> &text, const AppLocalizations &texts)
{
    const QRegularExpressionMatch match = configvalidators::portRangePattern().match(text.value_or(QString()));
    if (match.hasMatch()) {
        const auto fits = [](const QString &port) {
            // A single port leaves the second capture empty, which passes; "70000" matches the
            // pattern but exceeds the limit.
            return port.isEmpty() || port.toInt() <= configvalidators::kMaxPort;
        };
        if (fits(match.captured(1)) && fits(match.captured(2)))
            return std::nullopt;
    }
    return texts.invalidPortRangeContent();
}

std::optional<QString> validateListenAddress(const std::optional<QString> &text, const AppLocalizations &texts)
{
    const QString s = text.value_or(QString());
    // The last colon splits off the port: "[::1]:80" gives "[::1]" and "80", and ":80" an empty
    // host.
    const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
    // Without a colon there is no host at all, which fails.
    if (colon >= 0 && configvalidators::isListenHost(s.left(colon))
        && configvalidators::isListenPort(s.mid(colon + 1)))
        return std::nullopt;
    return texts.invalidListenContent();
}

std::optional<QString> validateHost(const std::optional<QString> &text, const AppLocalizations &texts)
{
    if (configvalidators::isHost(text.value_or(QString())))
        return std::nullopt;
    return texts.invalidHostContent();
}

std::optional<QString> validateIpMatcher(const std::optional<QString> &text, const AppLocalizations &texts)
{
    const QString lower = text.value_or(QString()).toLower();
    if (lower.startsWith(QLatin1String("geoip:")) || lower.startsWith(QLatin1String("rule-set:")))
        return std::nullopt;
    return validateCidr(text, texts);
}
