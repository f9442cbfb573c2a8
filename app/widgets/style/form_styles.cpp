/*
 * Hands out one shared, read-only default per form style. Each is built from its struct's member
 * initialisers on the first call, thread-safely, so the values are changed in the header.
 */
#include "app/widgets/style/form_styles.h"

const FormRowStyle &defaultFormRowStyle()
{
    static const FormRowStyle style;
    return style;
}

const ErrorBannerStyle &defaultErrorBannerStyle()
{
    static const ErrorBannerStyle style;
    return style;
}

const EntryButtonStyle &defaultEntryButtonStyle()
{
    static const EntryButtonStyle style;
    return style;
}

const SelectionSheetStyle &defaultSelectionSheetStyle()
{
    static const SelectionSheetStyle style;
    return style;
}

const RuleLineStyle &defaultRuleLineStyle()
{
    static const RuleLineStyle style;
    return style;
}
