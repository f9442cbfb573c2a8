/*
 * Works out top insets by asking the widget's surroundings in a fixed order, where the first
 * answer wins.
 */
#include "platform/ui/look/ui_layout.h"

#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/scope/scopes.h"

namespace ui {

namespace {

constexpr double sheetBarInset = 68;

} // namespace

double appBarInset(QWidget *context)
{
    if (const auto bar = FloatingBarScope::of(context))
        return *bar;
    if (isInBottomSheet(context))
        return sheetBarInset;
    return SafeAreaScope::of(context).top() + 64;
}

double contentTopPadding(QWidget *context)
{
    if (const auto inset = TopInsetScope::of(context))
        return *inset;
    // Checked before falling back to the app bar, so a sheet gets 68 and not 68 + 12. Outside one,
    // a safe area of 24 gives 24 + 64 + 12 = 100.
    if (isInBottomSheet(context))
        return sheetBarInset;
    return appBarInset(context) + 12;
}

} // namespace ui
