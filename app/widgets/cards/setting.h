#pragma once

// The plain choice cards of small settings panels: a plain CommonCard with
// 12 of padding around its content, as narrow as the content.
//
// - SettingInfoCard: the info's glyph (when it has one) and an 8 px gap,
//   then its label in body medium.
// - SettingTextCard: a text in body medium.
//
//   auto *card = new SettingTextCard(texts.list(), style == GroupStyle::list, [=] { choose(GroupStyle::list); });

#include "app/widgets/cards/card.h"

#include <functional>

class SettingInfoCard final : public ui::View
{
public:
    SettingInfoCard(Info info, bool isSelected, std::function<void()> onPressed = {}, QWidget *parent = nullptr);

    [[nodiscard]] CommonCard *card() const { return _card; }
    // The glyph's widget; null without a glyph.
    [[nodiscard]] QWidget *icon() const { return _icon; }
    [[nodiscard]] QWidget *label() const { return _label; }

private:
    CommonCard *_card;
    QWidget *_icon = nullptr;
    QWidget *_label;
};

class SettingTextCard final : public ui::View
{
public:
    SettingTextCard(const QString &text, bool isSelected, std::function<void()> onPressed = {},
                    QWidget *parent = nullptr);

    [[nodiscard]] CommonCard *card() const { return _card; }
    [[nodiscard]] QWidget *label() const { return _label; }

private:
    CommonCard *_card;
    QWidget *_label;
};
