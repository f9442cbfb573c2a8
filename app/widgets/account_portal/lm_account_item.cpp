/*
 * Puts the row together in one pass: the sign-out button is made only when the content asks for
 * it, and the row is then built around the glyph, the two texts and that button.
 */
#include "app/widgets/account_portal/lm_account_item.h"

#include "app/icons/account_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/settings_rows.h"

ListItem *lmAccountItem(const LmAccountItemContent &content, std::function<void()> onSignOut)
{
    // Stays null when `showsSignOut` is false; the row then gets no trailing widget and
    // `onSignOut` goes unused.
    Button *signOut = nullptr;
    if (content.showsSignOut) {
        signOut = new Button(ButtonKind::text);
        signOut->setObjectName(QStringLiteral("lmSignOut"));
        signOut->setLabel(lmtext::text(lmtext::kSignOut));
        signOut->setOnPressed(std::move(onSignOut));
    }
    return new ListItem({.leading = new GlyphIcon(nullptr, accountglyphs::accountCircle()),
                         .title = RowText::title(content.title),
                         .subtitle = RowText::subtitle(content.subtitle),
                         .trailing = signOut});
}
