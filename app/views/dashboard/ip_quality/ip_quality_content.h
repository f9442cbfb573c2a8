#pragma once

// What the IP-quality pieces show of an address: the texts and colours of
// levels, types and source statuses, the address text (masked while the
// user hides addresses) and the sheet's detail list.

#include "app/enum/ui_enums.h"
#include "app/models/outbound_ip.h"

#include "platform/cells/cells.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <utility>

// The colour role of a level; `none` keeps the surrounding colour.
enum class IpQualityTone { none, success, error };

namespace IpQualityLevelView {
[[nodiscard]] QString label(IpQualityLevel level);
[[nodiscard]] IpQualityTone color(IpQualityLevel level);
} // namespace IpQualityLevelView

namespace IpTypeLabel {
[[nodiscard]] QString label(IpType type);
} // namespace IpTypeLabel

[[nodiscard]] QString ipSourceStatusLabel(IpQualitySourceStatus status);

inline constexpr char16_t kMaskedIp[] = u"*****";

// The text of `IpQualityText`.
struct IpQualityTextContent
{
    QString text;
    // Masked: "*****" in the monospace style.
    bool masked = false;
    IpQualityTone tone = IpQualityTone::none;

    friend bool operator==(const IpQualityTextContent &, const IpQualityTextContent &) = default;
};
[[nodiscard]] IpQualityTextContent ipQualityTextContent(cells::Ref &ref, const QString &address);

// The sheet's detail list.
struct IpQualityDetail
{
    // "failed": no answer and not running.
    enum class Form { running, answered, failed };
    Form form = Form::running;
    // The lookup runs (with or without an answer shown).
    bool busy = false;
    IpQualityTextContent address;
    QString levelText;
    IpQualityTone levelTone = IpQualityTone::none;
    QString typeText;
    // In the order Tor, abuse history, VPN, proxy; empty for none.
    QList<QString> flags;
    QString organization;
    QString asn;
    QString source;
    // Per source, when no source could classify the address.
    QList<std::pair<QString, QString>> sources;
    bool hideIp = false;

    friend bool operator==(const IpQualityDetail &, const IpQualityDetail &) = default;
};
// `answer`: the lookup's answer, if any; `running`: it runs; `failure`:
// its failure when it ended without one.
[[nodiscard]] IpQualityDetail ipQualityDetailOf(const QString &address, const std::optional<IpQuality> &answer,
                                                bool running, const std::exception_ptr &failure, bool hideIp);
[[nodiscard]] IpQualityDetail ipQualityDetail(cells::Ref &ref, const QString &address);
