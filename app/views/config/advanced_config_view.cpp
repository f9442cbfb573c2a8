/*
 * Lays out a scrollable page of navigation rows inside a titled scaffold. A row keeps just its
 * route; the target page is requested from the route table when the row is opened.
 */
#include "app/views/config/advanced_config_view.h"

#include "app/icons/config_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/ui/controls/vstack.h"

#include <QVBoxLayout>

AdvancedConfigView::AdvancedConfigView(QWidget *parent)
    : Screen(parent)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // `route` is captured by value because the opener outlives this constructor, and `this` is
    // handed on so that the route table knows which screen asked.
    const auto row = [this](const QString &title, const Glyph &glyph, ToolRoute route) {
        return ListItem::open(
            RowText::title(title), [this, route] { return routes::toolPage(route, this); }, {.forceFull = true},
            new GlyphIcon(nullptr, glyph));
    };
    // The DNS row edits the application-wide DNS, not a profile's.
    _rows = {row(texts.network(), configglyphs::key(), ToolRoute::network),
             row(QStringLiteral("DNS"), configglyphs::serverStack(), ToolRoute::dns),
             row(texts.addedRules(), configglyphs::dottedList(), ToolRoute::addedRules),
             row(texts.script(), configglyphs::codeBrackets(), ToolRoute::scripts)};

    auto *column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 20)});
    column->add(generateSectionV3({_rows.begin(), _rows.end()}));
    auto *body = new ScrollView;
    body->setObjectName(QStringLiteral("advancedConfigBody"));
    body->setWidget(column);
    // Zero margins let the scaffold reach the edges; the page's own spacing is the column's
    // padding.
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new BaseScaffold(this, texts.advancedConfig(), new AppBarClearance(nullptr, body)));
}
