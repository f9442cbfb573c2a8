#pragma once

// A glyph on a small rounded tile in the secondary-container colour, the
// glyph in on-secondary-container: the leading mark of a link row.
//
//   auto *badge = new LinkBadge(toolsglyphs::codeBrackets());

#include "app/models/glyph_record.h"
#include "app/widgets/style/pictures_style.h"
#include "platform/ui/controls/view.h"

class GlyphIcon;

class LinkBadge final : public ui::View
{
public:
    explicit LinkBadge(Glyph glyph, const LinkBadgeStyle &st = defaultLinkBadge, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    const LinkBadgeStyle &_st;
    GlyphIcon *_glyph;
};
