/*
 * Lays out a scrollable page of navigation rows, each pairing a title and glyph with a function
 * that makes the target page. Nothing is created for a target until its row is opened.
 */
#include "app/views/config/custom_resources/custom_resources_view.h"

#include "app/icons/config_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/icons/page_glyphs.h"
#include "app/icons/proxies_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/ui/controls/vstack.h"

#include <QVBoxLayout>

CustomResourcesView::CustomResourcesView(QWidget *parent)
    : Screen(parent)
{
    const AppLocalizations &texts = currentAppLocalizations();
    using Opener = QWidget *(*)(QWidget *);
    // Openers are plain function pointers taking the asking widget, so a route function that needs
    // more arguments cannot be listed directly. The pointer is copied into the closure, which
    // outlives the constructor.
    const auto row = [this](const QString &title, const Glyph &glyph, Opener open) {
        return ListItem::open(
            RowText::title(title), [this, open] { return open(this); }, {.forceFull = true},
            new GlyphIcon(nullptr, glyph));
    };
    _rows = {row(texts.proxies(), pageglyphs::proxies(), &routes::customProxies),
             row(texts.ruleProviders(), configglyphs::dottedList(), &routes::ruleProviders),
             row(texts.filters(), proxiesglyphs::settingsSliders(), &routes::filters),
             row(texts.iconSets(), proxiesglyphs::iconFilled(), &routes::iconSets)};

    auto *column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 20)});
    // The section gets its own list built from the range, while `_rows` stays behind for rows().
    column->add(generateSectionV3({_rows.begin(), _rows.end()}));
    auto *body = new ScrollView;
    body->setObjectName(QStringLiteral("customResourcesBody"));
    body->setWidget(column);
    // Passing `this` installs the layout on the screen, so the scaffold added to it fills the
    // page.
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new BaseScaffold(this, texts.customProfileResources(), new AppBarClearance(nullptr, body)));
}
