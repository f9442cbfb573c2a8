/*
 * Answers role and fill for whichever kind of shape the variant holds, and builds the data that
 * copies of a glyph share.
 */
#include "app/models/glyph.h"

GlyphRole GlyphShape::role() const
{
    return std::visit([](const auto &s) -> GlyphRole {
        // The path has accessors where the other kinds have plain fields, so only the fitting
        // branch may be compiled for each type.
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, GlyphPath>)
            return s.role();
        else
            return s.role;
    }, _kind);
}

bool GlyphShape::fill() const
{
    return std::visit([](const auto &s) -> bool {
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, GlyphPath>)
            return s.fill();
        else
            return s.fill;
    }, _kind);
}

Glyph::Glyph(QList<GlyphShape> shapes, bool mirrorInRtl)
    : _data(std::make_shared<const Data>(Data{std::move(shapes), mirrorInRtl}))
{
}

const QList<GlyphShape> &Glyph::shapes() const
{
    static const QList<GlyphShape> none;
    return _data ? _data->shapes : none;
}

QString Glyph::toString() const
{
    return QStringLiteral("Glyph(shapes: %1)").arg(shapes().size());
}
