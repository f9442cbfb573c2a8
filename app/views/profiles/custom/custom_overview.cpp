/*
 * Draws the profile summary as a problem banner over a grid of pressable cards. Content flows
 * down: the overview hands its tile list to the grid, which reuses or creates one card per entry,
 * and each card passes glyph, texts and colours to its children. Presses flow back up through
 * std::function members, each checked before it is called. The card style depends on the enclosing
 * sheet, so it is settled on show and again when that scope changes, not in the constructors.
 */
#include "app/views/profiles/custom/custom_overview.h"

#include "app/icons/custom_profile_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/views/profiles/custom/custom_profile_style.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/feedback/error_banner.h"
#include "app/widgets/text/text.h"
#include "platform/ui/look/measure.h"
#include "platform/ui/scope/scopes.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

using customprofile::Tile;
using customprofile::TileContent;
using customprofile::Tone;

namespace {

// The switch has no default, so a compiler with switch warnings on can point out a new Tile that
// lacks a glyph.
const Glyph &glyphOf(Tile tile)
{
    switch (tile) {
    case Tile::rules:
        return customprofileglyphs::rules();
    case Tile::providers:
        return customprofileglyphs::providers();
    case Tile::dns:
        return customprofileglyphs::dns();
    case Tile::more:
        return customprofileglyphs::more();
    }
    // Reached only by a value outside the enumerators; it keeps the function returning a valid
    // reference.
    return customprofileglyphs::more();
}

// Tone::plain leaves the switch and shares the final return with values outside the enumerators.
QColor toneColor(const ui::Look &look, Tone tone)
{
    switch (tone) {
    case Tone::error:
        return look.color(&colour::ColorScheme::error);
    case Tone::tertiary:
        return look.color(&colour::ColorScheme::tertiary);
    case Tone::muted:
        return look.color(&colour::ColorScheme::onSurfaceVariant);
    case Tone::plain:
        break;
    }
    return look.color(&colour::ColorScheme::onSurface);
}

// Without a sheet provider around the reader the answer is false, which leads to plain cards.
bool inBottomSheet(QWidget *reader)
{
    const ui::SheetProvider *sheet = ui::SheetProvider::of(reader);
    return sheet && sheet->type() == ui::SheetType::bottomSheet;
}

} // namespace

// The 40 × 40 circle behind the tile's glyph.
class OverviewTile::Badge final : public ui::View
{
public:
    // The rules glyph is just a starting value; the tile's restyle sets the real one through
    // setContent.
    explicit Badge(QWidget *parent)
        : ui::View(parent)
        , _icon(new GlyphIcon(this, glyphOf(Tile::rules), {.size = defaultCustomOverview.glyphSize}))
    {
        setFixedSize(defaultCustomOverview.circleSide, defaultCustomOverview.circleSide);
        _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Stores the problem flag before restyle, which reads it for the icon colour, as paintEvent
    // does for the circle.
    void setContent(Tile tile, bool problems)
    {
        _icon->setGlyph(glyphOf(tile));
        _problems = problems;
        restyle();
    }

    // The icon holds its own colour while the circle is painted here, so both need refreshing;
    // otherwise an error icon could sit on a normal circle.
    void restyle()
    {
        _icon->setColor(look().color(_problems ? &colour::ColorScheme::onErrorContainer
                                               : &colour::ColorScheme::onPrimaryContainer));
        update();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui::View::resizeEvent(event);
        // Rounds up so that a fractional glyph size is not cut off by the integer geometry.
        const int side = int(std::ceil(defaultCustomOverview.glyphSize));
        _icon->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look().color(_problems ? &colour::ColorScheme::errorContainer
                                                : &colour::ColorScheme::primaryContainer));
        painter.drawEllipse(QRectF(rect()));
    }

    void lookChanged() override { restyle(); }

private:
    GlyphIcon *_icon;
    bool _problems = false;
};

OverviewTile::OverviewTile(QWidget *parent)
    : ui::View(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buildCard();
}

OverviewTile::~OverviewTile() = default;

// Builds the card and all its children anew, for the constructor and for each change of fill. The
// first call deletes a null pointer, which does nothing. Afterwards _badge, _title and _subtitle
// point at the new widgets, and any pointer taken earlier from card() is dead.
void OverviewTile::buildCard()
{
    delete _card;
    const double pad = defaultCustomOverview.tilePadding;
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(defaultCustomOverview.tileGap);
    _badge = new Badge(nullptr);
    row->addWidget(_badge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(defaultCustomOverview.textGap);
    _title = new TooltipText;
    _subtitle = new TooltipText;
    // The texts let mouse events through, as the badge does, so a press anywhere on the tile
    // reaches the card.
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    _subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addStretch(1);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // The type is passed when the card is constructed, which is why setFilled rebuilds instead of
    // switching it. The callback reads onPressed at press time, so TileGrid can replace that later
    // without a rebuild.
    _card = new CommonCard({.type = _filled ? CommonCardType::filled : CommonCardType::plain,
                            .onPressed =
                                [this] {
                                    if (onPressed)
                                        onPressed();
                                },
                            .padding = QMarginsF(pad, pad, pad, pad)},
                           inner, this);
    _card->setGeometry(rect());
    _card->show();
    // Must come last: it writes the stored content into the badge, texts and card made above, so a
    // rebuilt tile shows what the old one did.
    restyle();
}

void OverviewTile::setContent(const TileContent &content)
{
    // Equal content is skipped only once a title is showing; with an empty title the content is
    // applied again even if it equals the default.
    if (content == _content && _title && !_title->content().text.isEmpty())
        return;
    _content = content;
    restyle();
}

void OverviewTile::setFilled(bool filled)
{
    if (filled == _filled)
        return;
    _filled = filled;
    buildCard();
}

// Pushes the stored content and the current look into the children; it serves new content, a
// rebuilt card and a look change alike.
void OverviewTile::restyle()
{
    if (!_card)
        return;
    const ui::TextTheme &theme = look().textTheme();
    _badge->setContent(_content.tile, _content.hasProblems);
    _title->setContent({.text = _content.title,
                        .style = theme.bodySmall.withColor(look().color(&colour::ColorScheme::onSurfaceVariant)),
                        .maxLines = 1,
                        .overflow = TextOverflow::ellipsis});
    _subtitle->setContent({.text = _content.subtitle.text,
                           .style = theme.titleMedium.withColor(toneColor(look(), _content.subtitle.tone)),
                           .maxLines = 1,
                           .overflow = TextOverflow::ellipsis});
    _card->setAccessibleName(_content.title);
    _card->setAccessibleDescription(_content.subtitle.text);
    updateGeometry();
}

void OverviewTile::lookChanged()
{
    restyle();
}

// 150 is also the narrowest column that customprofile::tileGrid reckons with.
QSize OverviewTile::sizeHint() const
{
    return {150, heightForWidth(150)};
}

// The width is ignored because both texts stay on one line. The taller of circle and text block
// decides: with a circle of 40 and texts adding up to 36, the content is 40 high, plus padding
// above and below.
int OverviewTile::heightForWidth(int) const
{
    Measure &measure = look().measure();
    const double texts = measure.bodySmallHeight() + defaultCustomOverview.textGap + measure.titleMediumHeight();
    const double inner = std::max<double>(defaultCustomOverview.circleSide, texts);
    return int(std::ceil(inner + 2 * defaultCustomOverview.tilePadding));
}

void OverviewTile::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    if (_card)
        _card->setGeometry(rect());
}

TileGrid::TileGrid(QWidget *parent)
    : ui::View(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Reuses tiles by position, trimming or growing the list at its end, so unchanged cards survive an
// update.
void TileGrid::setTiles(const QList<TileContent> &tiles)
{
    const bool countChanged = tiles.size() != _tiles.size();
    while (_tiles.size() > tiles.size())
        delete _tiles.takeLast();
    while (_tiles.size() < tiles.size()) {
        auto *tile = new OverviewTile(this);
        // A new tile starts out plain, so it takes over the fill the grid already has.
        tile->setFilled(_filled);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        _tiles.append(tile);
    }
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        OverviewTile *tile = _tiles.at(i);
        tile->setContent(tiles.at(i));
        const Tile which = tiles.at(i).tile;
        // Bound again on every update, since the tile at this position may now stand for another
        // section; the section is captured by value.
        tile->onPressed = [this, which] {
            if (onTap)
                onTap(which);
        };
    }
    // The grid's height for a given width depends on the number of tiles, not on their content.
    if (countChanged)
        updateGeometry();
    layOut();
}

void TileGrid::setFilled(bool filled)
{
    if (filled == _filled)
        return;
    // Remembered for tiles that setTiles creates later.
    _filled = filled;
    for (OverviewTile *tile : _tiles)
        tile->setFilled(filled);
}

customprofile::GridShape TileGrid::shape() const
{
    return customprofile::tileGrid(width(), int(_tiles.size()));
}

// The first tile speaks for the whole grid, as a tile's height depends on neither its content nor
// its width.
int TileGrid::rowHeight(int cellWidth) const
{
    return _tiles.isEmpty() ? 0 : _tiles.first()->heightForWidth(cellWidth);
}

QSize TileGrid::sizeHint() const
{
    return {320, heightForWidth(320)};
}

// Works from the width asked about, not the present one, because layouts ask before they resize.
// It has to agree with layOut, or rows would be cut off or leave a gap.
int TileGrid::heightForWidth(int width) const
{
    const customprofile::GridShape grid = customprofile::tileGrid(width, int(_tiles.size()));
    if (grid.rows == 0)
        return 0;
    const int gap = defaultCustomOverview.gap;
    const int cell = (width - gap * (grid.perRow - 1)) / grid.perRow;
    return grid.rows * rowHeight(cell) + (grid.rows - 1) * gap;
}

void TileGrid::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    layOut();
}

// Places the tiles row by row, left to right. The cell width stays fractional and only the edges
// are rounded, so errors don't add up: at width 321 with two per row and a gap of 8, a cell is
// 156.5, giving edges 0 to 157 and 165 to 321, flush with the right side.
void TileGrid::layOut()
{
    const customprofile::GridShape grid = shape();
    if (grid.rows == 0)
        return;
    const int gap = defaultCustomOverview.gap;
    const double cell = double(width() - gap * (grid.perRow - 1)) / grid.perRow;
    const int height = rowHeight(int(cell));
    for (qsizetype i = 0; i < _tiles.size(); ++i) {
        const int rowIndex = int(i) / grid.perRow;
        const int column = int(i) % grid.perRow;
        const int left = int(std::round(column * (cell + gap)));
        const int right = int(std::round(column * (cell + gap) + cell));
        _tiles.at(i)->setGeometry(left, rowIndex * (height + gap), right - left, height);
    }
}

CustomProfileOverview::CustomProfileOverview(QWidget *parent)
    : ui::VStack(parent, {.spacing = defaultCustomOverview.gap})
    , _banner(new ErrorBanner)
    , _grid(new TileGrid)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    add(_banner);
    add(_grid);
    _grid->onTap = [this](Tile tile) {
        if (onTap)
            onTap(tile);
    };
}

void CustomProfileOverview::setContent(const customprofile::OverviewContent &content)
{
    // Has to be read before setTiles fills the grid.
    const bool first = _grid->tiles().isEmpty();
    _content = content;
    // The first content lands without motion; later banners grow in.
    _banner->setText(content.banner, !first && isVisible());
    toggle(_banner, content.banner.has_value(), ui::Anim::instant);
    _grid->setTiles(content.tiles);
}

// By now the view sits in its final parent chain, so the lookup for a sheet can find one.
void CustomProfileOverview::showEvent(QShowEvent *event)
{
    ui::VStack::showEvent(event);
    followSheet();
}

bool CustomProfileOverview::event(QEvent *event)
{
    if (ui::ScopeChangeEvent::is<ui::SheetProvider>(event))
        followSheet();
    return ui::VStack::event(event);
}

// Cheap to repeat: an unchanged fill returns early in TileGrid and rebuilds no card.
void CustomProfileOverview::followSheet()
{
    _grid->setFilled(inBottomSheet(this));
}
