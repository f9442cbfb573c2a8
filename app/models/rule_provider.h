#pragma once

// A rule provider the application manages itself: a rule set whose file
// lives in the provider cache and that is injected into the configuration of
// a profile whose rules name it. File operations: "app/common/files/rule_provider_files.h".

#include "app/enum/core_enums.h"
#include "app/foundation/records/record.h"

#include <optional>

struct ClashProvider : Record<ClashProvider>
{
    qint64 id = 0;
    // The name that RULE-SET rules refer to.
    QString label;
    // Empty for a provider whose content the user gave.
    QString url;
    RuleProviderBehavior behavior = RuleProviderBehavior::classical;
    RuleProviderFormat format = RuleProviderFormat::yaml;
    std::optional<qint64> order;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ClashProvider::id, "id"),
            field(&ClashProvider::label, "label"),
            field(&ClashProvider::url, "url"),
            field(&ClashProvider::behavior, "behavior"),
            field(&ClashProvider::format, "format"),
            field(&ClashProvider::order, "order"),
        };
    }
    static constexpr std::string_view typeName = "ClashProvider";

    // A new provider with a fresh id. The real behaviour and format are
    // learned when the core compiles the content.
    [[nodiscard]] static ClashProvider create(const QString &label, const QString &url = QString());

    // A provider's id never changes: a copy keeps it whatever `change` does.
    template <class F>
    [[nodiscard]] ClashProvider copyWith(F &&change) const
    {
        ClashProvider copy = Record::copyWith(std::forward<F>(change));
        copy.id = id;
        return copy;
    }

    // The cache file name: lower-case hex MD5 of "<id>@<url>", so a new URL
    // means a new file.
    [[nodiscard]] QString fileName() const;
    // Handed to the core in compiled form: neither already compiled (mrs)
    // nor classical, which the core cannot compile.
    [[nodiscard]] bool isCompiled() const;
    [[nodiscard]] bool isRemote() const { return !url.isEmpty(); }
    // The "rule-providers" entry of the core configuration for the file at
    // `path`: type, path, behavior and format, in this order.
    [[nodiscard]] Json definition(const QString &path) const;
    [[nodiscard]] QString updatingKey() const;
};
REC_EXTERN(ClashProvider);
