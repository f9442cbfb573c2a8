#pragma once

// The font card of the theme page: its header, and a card showing "Aa" and
// the stored family's name (or "Default") in that family. A tap opens the
// font family page: grown out of the card in the narrow layout, in a side
// sheet on wider ones.

#include "app/views/theme/theme_style.h"

#include "platform/ui/controls/control.h"

#include <QString>

#include <functional>
#include <optional>

class GlyphIcon;
class TooltipText;

namespace ui {
class OpenContainer;
} // namespace ui

struct FontFamilyContent
{
    // None: the platform font.
    std::optional<QString> family;

    friend bool operator==(const FontFamilyContent &, const FontFamilyContent &) = default;
};

class FontFamilyCard final : public ui::Control
{
public:
    FontFamilyCard(std::function<void()> onTap, QWidget *parent = nullptr, const ThemePageStyle &st = defaultThemePage);

    void setContent(const FontFamilyContent &content);
    [[nodiscard]] const FontFamilyContent &content() const { return _content; }
    [[nodiscard]] TooltipText *sample() const { return _sample; }
    [[nodiscard]] TooltipText *name() const { return _name; }

protected:
    void activate() override;
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    const ThemePageStyle &_st;
    std::function<void()> _onTap;
    FontFamilyContent _content;
    bool _styled = false;
    TooltipText *_sample;
    TooltipText *_name;
    GlyphIcon *_chevron;
};

class FontFamilyItem final : public ui::View
{
public:
    explicit FontFamilyItem(QWidget *parent = nullptr, const ThemePageStyle &st = defaultThemePage);

    void setContent(const FontFamilyContent &content);
    [[nodiscard]] FontFamilyCard *card() const { return _card; }
    [[nodiscard]] ui::OpenContainer *container() const { return _container; }

private:
    void open();

    const ThemePageStyle &_st;
    FontFamilyContent _content;
    FontFamilyCard *_card = nullptr;
    ui::OpenContainer *_container;
};
