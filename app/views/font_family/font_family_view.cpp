/*
 * Shows a loading placeholder first and replaces it with the list of font choices once the
 * installed families have been read. The first show event starts a coroutine that waits for the
 * route to settle, reads the families and hands them to showFamilies. That builds the sheet and
 * makes it the current widget of the stack, where the placeholder stays as a hidden page.
 */
#include "app/views/font_family/font_family_view.h"

#include "app/common/system/system_fonts.h"
#include "app/l10n/l10n.h"
#include "app/actions/settings_action.h"
#include "app/views/font_family/font_label.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/text/text.h"
#include "platform/cells/task.h"
#include "platform/ui/route/ui_navigation.h"

#include <QPointer>
#include <QStackedLayout>

FontFamilyView::FontFamilyView(QWidget *parent)
    : Screen(parent)
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *empty = new NullStatus({.title = texts.loading(), .illustration = NullStatusIllustration::fonts});
    _loading = new CommonScaffold(nullptr, new AppBarClearance(nullptr, empty), {.title = texts.fontFamily()});
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);
    _stack->addWidget(_loading);
}

void FontFamilyView::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    if (_loadStarted)
        return;
    _loadStarted = true;
    cells::spawn(load(), QStringLiteral("font families"));
}

QCoro::Task<> FontFamilyView::load()
{
    // The page may be destroyed while the coroutine is suspended, so this guarded pointer is
    // checked after each wait before a member is touched.
    const QPointer<FontFamilyView> self(this);
    co_await ui::whenRouteSettled(this);
    // Read only for a page still shown once it has arrived.
    if (!self || !self->isVisible())
        co_return;
    const QStringList families = co_await loadSystemFontFamilies();
    if (!self)
        co_return;
    self->showFamilies(families);
}

void FontFamilyView::showFamilies(const QStringList &families)
{
    auto *view = this;
    _sheet = makeScreen<Sheet>(
        Sheet::Params{
            .title = currentAppLocalizations().fontFamily(),
            .sections = [families](cells::Ref &) { return fontFamilySections(families); },
            .labelOf = &fontChoiceLabel,
            .labelBuilder = [](const FontChoice &choice, QWidget *label) -> QWidget * {
                auto *text = dynamic_cast<TooltipText *>(label);
                // Default has no family to draw in, so its row keeps the plain label, as does a
                // label of another type.
                if (!choice.family || !text)
                    return label;
                return new FontLabel(*choice.family, text);
            },
            .selectedOf = &selectedFontChoice,
            // The sheet stays open: the mark follows the stored family.
            .onSelected = [view](const FontChoice &choice) {
                // Default arrives here as an empty optional.
                view->action(settingsActionProvider)->setFontFamily(choice.family);
            },
            .emptyText = std::nullopt,
            .status = {},
            .removeSelected = false,
            .container = &container(),
        },
        this);
    // At the page's size before its first rows are laid out: the reveal
    // passes look for rows on screen.
    _sheet->setGeometry(rect());
    _stack->addWidget(_sheet);
    // A stacked layout makes only its first widget current by itself, so without this call the
    // placeholder would stay in front.
    _stack->setCurrentWidget(_sheet);
}
