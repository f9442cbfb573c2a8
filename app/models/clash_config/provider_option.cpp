/*
 * Edits the options of a proxy provider as values: each edit works on a copy and returns it,
 * leaving the caller's record alone. Three lookup helpers map an option to its text, number or
 * toggle field and give null for other kinds, and the getters, clear, isSet and the row edits are
 * built on them. ipVersion belongs to none of the three, so it is handled separately.
 * withProviderOptions and storedOptions then move the finished record into and out of a profile.
 */
#include "app/models/clash_config/provider_option.h"

#include "app/models/defaults.h"
#include "app/models/profile.h"

#include <algorithm>

namespace provideroptions {

namespace {

// The field of the option when it is of that kind, else null.
std::optional<QString> *textField(ProviderOption option, ProxyProviderOptions &options)
{
    // The returned pointer leads into the caller's record and lives no longer than that record. A
    // new text option must be added here, or it falls to the default and the functions built on
    // this helper treat it as another kind.
    switch (option) {
    case ProviderOption::url:
        return &options.healthCheck.url;
    case ProviderOption::expectedStatus:
        return &options.healthCheck.expectedStatus;
    case ProviderOption::additionalPrefix:
        return &options.proxyOverride.additionalPrefix;
    case ProviderOption::additionalSuffix:
        return &options.proxyOverride.additionalSuffix;
    default:
        return nullptr;
    }
}

std::optional<qint64> *numberField(ProviderOption option, ProxyProviderOptions &options)
{
    switch (option) {
    case ProviderOption::interval:
        return &options.healthCheck.interval;
    case ProviderOption::timeout:
        return &options.healthCheck.timeout;
    default:
        return nullptr;
    }
}

std::optional<bool> *toggleField(ProviderOption option, ProxyProviderOptions &options)
{
    switch (option) {
    case ProviderOption::lazy:
        return &options.healthCheck.lazy;
    case ProviderOption::udp:
        return &options.proxyOverride.udp;
    case ProviderOption::skipCertVerify:
        return &options.proxyOverride.skipCertVerify;
    default:
        return nullptr;
    }
}

} // namespace

std::optional<QString> textOf(ProviderOption option, const ProxyProviderOptions &options)
{
    // The helper hands out a mutable pointer, so a const record has to be copied first. The result
    // is copied out of the local before it goes away.
    ProxyProviderOptions copy = options;
    const auto *field = textField(option, copy);
    return field ? *field : std::nullopt;
}

std::optional<qint64> numberOf(ProviderOption option, const ProxyProviderOptions &options)
{
    ProxyProviderOptions copy = options;
    const auto *field = numberField(option, copy);
    return field ? *field : std::nullopt;
}

std::optional<bool> toggleOf(ProviderOption option, const ProxyProviderOptions &options)
{
    ProxyProviderOptions copy = options;
    const auto *field = toggleField(option, copy);
    return field ? *field : std::nullopt;
}

ProxyProviderOptions reset(ProviderOption option, const ProxyProviderOptions &options)
{
    ProxyProviderOptions next = options;
    // These values are written explicitly because a default-constructed record leaves the fields
    // absent. The empty texts count as present, so isSet reports a newly added prefix although
    // nothing has been typed yet. Without a default case, compilers can warn when a new option is
    // not handled.
    switch (option) {
    case ProviderOption::url:
        next.healthCheck.url = defaultTestUrl();
        break;
    case ProviderOption::interval:
        next.healthCheck.interval = 300;
        break;
    case ProviderOption::timeout:
        next.healthCheck.timeout = 5000;
        break;
    case ProviderOption::lazy:
        next.healthCheck.lazy = true;
        break;
    case ProviderOption::expectedStatus:
        next.healthCheck.expectedStatus = QString();
        break;
    case ProviderOption::additionalPrefix:
        next.proxyOverride.additionalPrefix = QString();
        break;
    case ProviderOption::additionalSuffix:
        next.proxyOverride.additionalSuffix = QString();
        break;
    case ProviderOption::udp:
        next.proxyOverride.udp = true;
        break;
    case ProviderOption::skipCertVerify:
        next.proxyOverride.skipCertVerify = true;
        break;
    case ProviderOption::ipVersion:
        next.proxyOverride.ipVersion = IpVersion::dual;
        break;
    }
    return next;
}

ProxyProviderOptions clear(ProviderOption option, const ProxyProviderOptions &options)
{
    ProxyProviderOptions next = options;
    // At most one helper returns a field for a given option, so the order of the tests does not
    // matter.
    if (auto *text = textField(option, next))
        text->reset();
    else if (auto *number = numberField(option, next))
        number->reset();
    else if (auto *toggle = toggleField(option, next))
        toggle->reset();
    else if (option == ProviderOption::ipVersion)
        next.proxyOverride.ipVersion.reset();
    return next;
}

bool isSet(ProviderOption option, const ProxyProviderOptions &options)
{
    ProxyProviderOptions copy = options;
    if (auto *text = textField(option, copy))
        return text->has_value();
    if (auto *number = numberField(option, copy))
        return number->has_value();
    if (auto *toggle = toggleField(option, copy))
        return toggle->has_value();
    // Reached when no helper claims the option, which among the current ten means ipVersion. A new
    // option missing from the helpers would wrongly be answered with the state of ipVersion.
    return copy.proxyOverride.ipVersion.has_value();
}

QList<ProviderOption> shownIn(const ProxyProviderOptions &options)
{
    QList<ProviderOption> out;
    // Walking allOptions rather than the fields gives the fixed row order, and an option missing
    // from that array would not be listed.
    for (const ProviderOption option : allOptions)
        if (isSet(option, options))
            out.append(option);
    return out;
}

QList<ProviderOption> inOrder(const QList<ProviderOption> &shown)
{
    QList<ProviderOption> out;
    // Looping over allOptions both sorts and removes duplicates: udp, url, udp comes out as url,
    // udp.
    for (const ProviderOption option : allOptions)
        if (shown.contains(option))
            out.append(option);
    return out;
}

ProxyProviderOptions withText(ProviderOption option, const QString &text, const ProxyProviderOptions &options)
{
    ProxyProviderOptions next = options;
    if (auto *field = textField(option, next)) {
        if (text.isEmpty())
            field->reset();
        else
            *field = text;
    }
    return next;
}

ProxyProviderOptions withNumber(ProviderOption option, const QString &digits, const ProxyProviderOptions &options)
{
    ProxyProviderOptions next = options;
    if (auto *field = numberField(option, next)) {
        bool ok = false;
        // Text that does not parse, including empty text and a number beyond 64 bits, clears the
        // field rather than keeping the former value. "250" stores 250, and "12x" makes the field
        // absent. No range is checked, so negative numbers are stored too.
        const qint64 value = digits.toLongLong(&ok);
        if (ok)
            *field = value;
        else
            field->reset();
    }
    return next;
}

ProxyProviderOptions toggled(ProviderOption option, const ProxyProviderOptions &options)
{
    ProxyProviderOptions next = options;
    if (auto *field = toggleField(option, next))
        *field = !field->value_or(false);
    return next;
}

ProxyProviderOptions withIpVersion(IpVersion version, const ProxyProviderOptions &options)
{
    ProxyProviderOptions next = options;
    next.proxyOverride.ipVersion = version;
    return next;
}

IpVersion markedIpVersion(const ProxyProviderOptions &options)
{
    return options.proxyOverride.ipVersion.value_or(IpVersion::dual);
}

Profile withProviderOptions(const Profile &profile, const QString &name, const ProxyProviderOptions &options)
{
    // The map is rebuilt without the entry so that a saved provider moves to the end. With a, b
    // and c stored, saving b gives a, c, b, and saving empty options for b gives a, c.
    OrderedMap<QString, ProxyProviderOptions> entries;
    profile.overrides.proxyProviders.forEach([&](const QString &key, const ProxyProviderOptions &value) {
        if (key != name)
            entries.insert(key, value);
    });
    if (!(options == ProxyProviderOptions{}))
        entries.insert(name, options);
    // Moving the entries out is fine because the local map is not used again; the profile passed
    // in stays unchanged.
    return profile.copyWith([&](Profile &p) { p.overrides.proxyProviders = std::move(entries); });
}

ProxyProviderOptions storedOptions(const std::optional<Profile> &profile, const QString &name)
{
    if (!profile)
        return {};
    return profile->overrides.proxyProviders.value(name);
}

} // namespace provideroptions
