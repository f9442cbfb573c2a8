#include "app/models/glyph_record.h"

namespace {

// The role and fill of any kind of shape: fields of the plain shapes,
// accessors of the path, whose text is shared.
template <class F>
auto withRoleAndFill(const GlyphShape::Kind &kind, F f)
{
    return std::visit(
        [&](const auto &s) {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, GlyphPath>)
                return f(s.role(), s.fill());
            else
                return f(s.role, s.fill);
        },
        kind);
}

} // namespace

GlyphRole GlyphShape::role() const
{
    return withRoleAndFill(_kind, [](GlyphRole role, bool) { return role; });
}

bool GlyphShape::fill() const
{
    return withRoleAndFill(_kind, [](GlyphRole, bool fill) { return fill; });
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
