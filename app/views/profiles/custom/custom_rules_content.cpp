/*
 * Joins the rules of a profile with the issues found for them into one value; both are watched, so
 * a change of either gives a new one.
 */
#include "app/views/profiles/custom/custom_rules_content.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/l10n/l10n.h"
#include "app/providers/rules.h"
#include "app/providers/state/custom_issues.h"

#include "platform/cells/cells.h"

CustomRulesContent customRulesContent(cells::Ref &ref, qint64 profileId)
{
    CustomRulesContent out;
    const cells::AsyncValue<QList<Rule>> rules = ref.watch(profileRulesProvider(profileId));
    // While loading, `rules` stays none even if a value is held, which keeps "not read yet" apart
    // from an empty list.
    if (!rules.isLoading() && rules.valueOrNull())
        out.rules = *rules.valueOrNull();
    const CustomProfileIssues issues = ref.watch(customProfileIssuesProvider(profileId));
    const AppLocalizations &texts = currentAppLocalizations();
    issues.rules.forEach([&](qint64 id, const CustomIssues &found) {
        if (!found.isEmpty())
            out.problems.insert(id, customIssuesMessage(texts, found));
    });
    return out;
}
