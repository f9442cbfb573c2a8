/*
 * Shows a list of setting rows for one profile and opens the matching screen when a row is tapped.
 * The constructor builds the scroll page, then registers a watch part that computes the content
 * and hands it to setContent, which replaces the whole section when the content differs. The
 * layout's top margin is kept apart from this: resizeEvent derives it from the padding the page
 * needs at the top.
 */
#include "app/views/profiles/custom/more_sections_view.h"

#include "app/icons/custom_profile_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/views/profiles/custom/custom_profile_style.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/sortable.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/look/theme_context.h"
#include "platform/ui/look/ui_layout.h"

#include <QVBoxLayout>

using customprofile::MoreRow;
using customprofile::MoreRowContent;

namespace {

const Glyph &rowGlyph(MoreRow row)
{
    // Without a default label the compiler can warn when a new row has no case; until then such a
    // row gets the general glyph below.
    switch (row) {
    case MoreRow::dialers:
        return customprofileglyphs::dialer();
    case MoreRow::ntp:
        return customprofileglyphs::ntp();
    case MoreRow::sniffer:
        return customprofileglyphs::sniffer();
    case MoreRow::tun:
        return customprofileglyphs::tun();
    }
    return customprofileglyphs::more();
}

RowText *subtitleOf(const MoreRowContent &row)
{
    if (!row.error)
        return RowText::subtitle(row.subtitle);
    // The colour is worked out from the theme handed to the function, not fixed when the row is
    // made.
    return new RowText(row.subtitle, [](const ui::ThemeContext &theme) {
        return BuildContextExtension::listSubtitleStyle(theme).withColor(ui::toQColor(theme.colorScheme.error));
    });
}

} // namespace

MoreSectionsView::MoreSectionsView(qint64 profileId, QWidget *parent)
    : Screen(parent)
    , _profileId(profileId)
{
    auto *column = new QWidget;
    _layout = new QVBoxLayout(column);
    const int side = defaultCustomProfilePage.sideInset;
    _layout->setContentsMargins(side, 0, side, defaultCustomProfilePage.bottomGap);
    _layout->setSpacing(0);
    _body = new ScrollView;
    _body->setWidget(column);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _scaffold = new CommonScaffold(this, _body, {.titleOf = [] { return currentAppLocalizations().more(); }});
    root->addWidget(_scaffold);
    // Registered last, because the callback fills _layout, which has to exist by then.
    watch().part([this](cells::Ref &ref) { setContent(customprofile::moreContent(ref, _profileId)); });
}

void MoreSectionsView::setContent(const customprofile::MoreContent &content)
{
    // _built lets the first call through even when the content equals the default-constructed
    // _content; otherwise the page would stay without its section.
    if (_built && content == _content)
        return;
    _content = content;
    _built = true;
    // Four rows: a changed status lays them out anew.
    while (QLayoutItem *item = _layout->takeAt(0)) {
        // takeAt gives up the layout item but not its widget, and the stretch item has no widget.
        // The old section is hidden at once because deleteLater leaves it alive until control
        // returns to the event loop.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QList<QWidget *> rows;
    for (const MoreRowContent &row : _content.rows) {
        // Copied for the tap handler, since `row` refers into _content, which the next setContent
        // replaces.
        const MoreRow which = row.row;
        auto *item = new ListItem({.leading = new GlyphIcon(nullptr, rowGlyph(row.row)),
                                   .title = RowText::title(row.title),
                                   .subtitle = subtitleOf(row),
                                   .trailing = new DisclosureIndicator,
                                   .onTap = [this, which] { open(which); }});
        item->setAccessibleName(row.title);
        item->setAccessibleDescription(row.subtitle);
        rows.append(item);
    }
    _layout->addWidget(generateSectionV3(rows));
    // Takes up the spare height, so that the section stays at the top.
    _layout->addStretch(1);
}

void MoreSectionsView::open(MoreRow row)
{
    switch (row) {
    case MoreRow::dialers:
        routes::customProfileDialers(this, _profileId);
        return;
    case MoreRow::ntp:
        routes::profileNtp(this, _profileId);
        return;
    case MoreRow::sniffer:
        routes::profileSniffer(this, _profileId);
        return;
    case MoreRow::tun:
        routes::profileTun(this, _profileId);
        return;
    }
}

void MoreSectionsView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The section starts below the app bar, wherever the page sits.
    QMargins margins = _layout->contentsMargins();
    // Margins are whole pixels, so a padding of 55.6 becomes 56. The comparison below skips the
    // relayout when a resize leaves this value as it was.
    const int top = qRound(ui::contentTopPadding(_body));
    if (margins.top() != top) {
        margins.setTop(top);
        _layout->setContentsMargins(margins);
        _body->relayout();
    }
}
