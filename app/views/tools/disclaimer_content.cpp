/*
 * Turns the localized disclaimer texts into numbered terms and trimmed paragraphs, and holds the
 * two measuring rules of the consent page. Nothing here keeps state: the terms are built from the
 * texts passed in, so a page that changes its language has to call buildTerms again.
 */
#include "app/views/tools/disclaimer_content.h"
#include "app/views/tools/tools_style.h"

#include "app/l10n/l10n.h"

#include "platform/ui/route/ui_navigation.h"

namespace disclaimer {

QList<Term> buildTerms(const AppLocalizations &texts)
{
    const QList<std::pair<QString, QString>> leading = {
        {texts.disclaimerSoftwareTitle(),
         texts.disclaimerSoftwareContent() + QStringLiteral("\n\n") + texts.disclaimerNoServiceStatement()},
        {texts.disclaimerUsageTitle(), texts.disclaimerUsageContent()},
        {texts.disclaimerResponsibilityTitle(), texts.disclaimerResponsibilityContent()},
        {texts.disclaimerThirdPartyTitle(), texts.disclaimerThirdPartyContent()},
        {texts.disclaimerWarrantyTitle(), texts.disclaimerWarrantyContent()},
        {texts.disclaimerLiabilityTitle(), texts.disclaimerLiabilityContent()},
    };
    const std::pair<QString, QString> privacy = {texts.disclaimerPrivacyTitle(), texts.disclaimerPrivacyContent()};
    const QList<std::pair<QString, QString>> trailing = {
        {texts.disclaimerLicenseTitle(), texts.disclaimerLicenseContent()},
        {texts.disclaimerChangesTitle(), texts.disclaimerChangesContent()},
        {texts.disclaimerAcceptTitle(), texts.disclaimerAcceptContent()},
    };
    QList<Term> terms;
    // The number comes from the list's size before the append, so the order of the calls below is
    // the numbering: the leading terms get 1 to 6, privacy 7 and the trailing ones 8 to 10.
    const auto add = [&terms](const std::pair<QString, QString> &term) {
        terms.append(Term{int(terms.size()) + 1, term.first, term.second});
    };
    for (const auto &term : leading)
        add(term);
    add(privacy);
    for (const auto &term : trailing)
        add(term);
    return terms;
}

QStringList termParagraphs(const QString &content)
{
    QStringList paragraphs;
    // Three line breaks in a row leave one at the start of the next piece; the trim removes it.
    for (const QString &paragraph : content.split(QStringLiteral("\n\n"))) {
        if (!paragraph.trimmed().isEmpty())
            paragraphs.append(paragraph.trimmed());
    }
    return paragraphs;
}

ConsentLayout consentLayoutOf(double viewWidth)
{
    // A width equal to the limit still counts as narrow.
    const bool compact = viewWidth <= ui::kNarrowLayoutMaxWidth;
    return ConsentLayout{.compact = compact, .margin = compact ? 16 : 24};
}

bool isReachedEnd(double extentBelow)
{
    return extentBelow <= defaultDisclaimer.reachedEndSlack;
}

} // namespace disclaimer
