/*
 * Builds two small choice cards from the same two helpers. A constructor makes its label, with a
 * glyph and gap in a row when the info has one, then hands that content to `hold`, which wraps it
 * in a padded plain card and lays the card out in the new widget. The press callback moves through
 * to the card's options, and selection is fixed here at construction.
 */
#include "app/widgets/cards/setting.h"

#include "app/icons/glyph_icon.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/style/card_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace settingcard {

RowText *bodyMedium(const QString &text)
{
    auto *label = new RowText(text, [](const ui::ThemeContext &theme) { return theme.textTheme.bodyMedium; },
                              std::nullopt, true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

// The plain card around `content`, put into `host` without stretching it.
CommonCard *hold(QWidget *host, QWidget *content, bool isSelected, std::function<void()> onPressed)
{
    auto *card = new CommonCard({.type = CommonCardType::plain,
                                 .onPressed = std::move(onPressed),
                                 .padding = QMarginsF(defaultCard.settingPadding, defaultCard.settingPadding,
                                                      defaultCard.settingPadding, defaultCard.settingPadding),
                                 .isSelected = isSelected},
                                content);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(card);
    // Maximum makes the content's width hint the upper bound, so a wide panel leaves room beside
    // the card, and Fixed keeps the height at the hint.
    host->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return card;
}

} // namespace settingcard

SettingInfoCard::SettingInfoCard(Info info, bool isSelected, std::function<void()> onPressed, QWidget *parent)
    : View(parent)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    // With no layout spacing, the gap after the glyph is `settingGlyphGap` alone; without a glyph
    // the label starts at the card's padding.
    row->setSpacing(0);
    if (info.glyph) {
        _icon = new GlyphIcon(nullptr, *info.glyph);
        row->addWidget(_icon, 0, Qt::AlignVCenter);
        row->addSpacing(defaultCard.settingGlyphGap);
    }
    _label = settingcard::bodyMedium(info.label);
    row->addWidget(_label, 0, Qt::AlignVCenter);
    _card = settingcard::hold(this, content, isSelected, std::move(onPressed));
}

SettingTextCard::SettingTextCard(const QString &text, bool isSelected, std::function<void()> onPressed,
                                 QWidget *parent)
    : View(parent)
{
    _label = settingcard::bodyMedium(text);
    _card = settingcard::hold(this, _label, isSelected, std::move(onPressed));
}
