/*
 * Turns an IP-quality lookup into plain values that a widget can paint and compare. Levels, types
 * and source statuses become localized texts or colour roles. The two functions that take a `Ref`
 * watch the hide-addresses setting and the lookup of one address, then pass what they read to
 * helpers that work from their arguments and the current localization. The single address text and
 * the sheet's detail share one helper for the address, so masking and tone agree in both.
 */
#include "app/views/dashboard/ip_quality/ip_quality_content.h"

#include "app/core/probes/ip_quality.h"
#include "app/l10n/l10n.h"
#include "app/providers/ip_quality_cells.h"
#include "app/providers/settings_cells.h"

QString IpQualityLevelView::label(IpQualityLevel level)
{
    const AppLocalizations &texts = currentAppLocalizations();
    switch (level) {
    case IpQualityLevel::good:
        return texts.ipQualityGood();
    case IpQualityLevel::normal:
        return texts.ipQualityNormal();
    case IpQualityLevel::risky:
        break;
    }
    // The risky case leaves the switch for this return, so a value outside the listed ones also
    // reads as risky, the cautious end of the scale.
    return texts.ipQualityRisky();
}

IpQualityTone IpQualityLevelView::color(IpQualityLevel level)
{
    switch (level) {
    case IpQualityLevel::good:
        return IpQualityTone::success;
    case IpQualityLevel::normal:
        return IpQualityTone::none;
    case IpQualityLevel::risky:
        break;
    }
    return IpQualityTone::error;
}

QString IpTypeLabel::label(IpType type)
{
    const AppLocalizations &texts = currentAppLocalizations();
    switch (type) {
    case IpType::residential:
        return texts.ipTypeResidential();
    case IpType::mobile:
        return texts.ipTypeMobile();
    case IpType::business:
        return texts.ipTypeBusiness();
    case IpType::hosting:
        break;
    }
    return texts.ipTypeHosting();
}

QString ipSourceStatusLabel(IpQualitySourceStatus status)
{
    const AppLocalizations &texts = currentAppLocalizations();
    switch (status) {
    case IpQualitySourceStatus::noType:
        return texts.ipSourceNoType();
    case IpQualitySourceStatus::timeout:
        return texts.timeout();
    case IpQualitySourceStatus::rateLimited:
        return texts.ipSourceRateLimited();
    case IpQualitySourceStatus::failed:
        return texts.serviceFailed();
    case IpQualitySourceStatus::ipMismatch:
        break;
    }
    return texts.ipSourceIpMismatch();
}

namespace ipqualitycontent {

[[nodiscard]] bool hideIpOf(cells::Ref &ref)
{
    return ref.watch(appSettingProvider.select([](const AppSettingProps &s) { return s.hideIp; }));
}

// `answer` is null while there is none, and the tone then stays `none`. Masking replaces the text
// but not the tone, so a hidden risky address is still painted in the error colour.
[[nodiscard]] IpQualityTextContent textOf(const QString &address, const IpQuality *answer, bool hideIp)
{
    IpQualityTextContent content;
    content.masked = hideIp;
    content.text = hideIp ? QString::fromUtf16(kMaskedIp) : address;
    if (answer)
        content.tone = IpQualityLevelView::color(answer->level());
    return content;
}

} // namespace ipqualitycontent

IpQualityTextContent ipQualityTextContent(cells::Ref &ref, const QString &address)
{
    const bool hideIp = ipqualitycontent::hideIpOf(ref);
    const auto lookup = ref.watch(ipQualityProvider(address));
    return ipqualitycontent::textOf(address, lookup.valueOrNull(), hideIp);
}

// An answer wins over a running lookup, and a running lookup over a failure. With an answer and
// `running` true the form is `answered` with `busy` set, so a repeated check keeps its values on
// show; without an answer the same flag gives the `running` form and no source list.
IpQualityDetail ipQualityDetailOf(const QString &address, const std::optional<IpQuality> &answer, bool running,
                                  const std::exception_ptr &failure, bool hideIp)
{
    const AppLocalizations &texts = currentAppLocalizations();
    IpQualityDetail detail;
    detail.busy = running;
    detail.hideIp = hideIp;
    detail.address = ipqualitycontent::textOf(address, answer ? &*answer : nullptr, hideIp);
    if (answer) {
        detail.form = IpQualityDetail::Form::answered;
        const IpQualityLevel level = answer->level();
        detail.levelText = IpQualityLevelView::label(level);
        detail.levelTone = IpQualityLevelView::color(level);
        detail.typeText = IpTypeLabel::label(answer->type);
        const std::pair<bool, QString> flags[] = {{answer->isTor, texts.ipFlagTor()},
                                                  {answer->isAbuser, texts.ipFlagAbuser()},
                                                  {answer->isVpn, texts.ipFlagVpn()},
                                                  {answer->isProxy, texts.ipFlagProxy()}};
        for (const auto &[set, text] : flags)
            if (set)
                detail.flags.append(text);
        // The sheet compares with this same dash to decide that a row has nothing to copy, so both
        // places must change together. An AS number of 64500 becomes "AS64500"; a missing one
        // becomes the bare dash, without the prefix.
        const QString none = QStringLiteral("—");
        detail.organization = answer->organization.value_or(none);
        detail.asn = answer->asn ? QStringLiteral("AS") + QString::number(*answer->asn) : none;
        detail.source = label(answer->source);
        return detail;
    }
    if (running)
        return detail;
    detail.form = IpQualityDetail::Form::failed;
    if (failure) {
        // An exception_ptr gives up its type only by being thrown again. A failure of another type
        // is swallowed and leaves `sources` empty, so the form is still `failed` but has no
        // per-source list.
        try {
            std::rethrow_exception(failure);
        } catch (const IpQualityLookupException &error) {
            for (const auto &[source, status] : error.failures())
                detail.sources.append({label(source), ipSourceStatusLabel(status)});
        } catch (...) {
        }
    }
    return detail;
}

IpQualityDetail ipQualityDetail(cells::Ref &ref, const QString &address)
{
    const bool hideIp = ipqualitycontent::hideIpOf(ref);
    const auto lookup = ref.watch(ipQualityProvider(address));
    const IpQuality *answer = lookup.valueOrNull();
    return ipQualityDetailOf(address, answer ? std::optional<IpQuality>(*answer) : std::nullopt, lookup.isLoading(),
                             lookup.error(), hideIp);
}
