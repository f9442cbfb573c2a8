/*
 * Builds the font entry of the theme page from two widgets: a card that paints its own background
 * and lays out sample, name and chevron, and an item that stacks a header over an open container
 * for that card. Content set on the item is stored there and passed on to the card once the
 * container has built one; the card turns it into text styles in restyle(). A tap travels the
 * other way, from the card's activate() through its callback to open(), which either grows the
 * container or shows a sheet.
 */
#include "app/views/theme/font_family_item.h"

#include "app/icons/glyph_icon.h"
#include "app/icons/kit_glyphs.h"
#include "app/icons/theme_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/text/text.h"

#include "platform/cells/task.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/route/open_container.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/shapes/app_shape.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

FontFamilyCard::FontFamilyCard(std::function<void()> onTap, QWidget *parent, const ThemePageStyle &st)
    : Control(parent)
    , _st(st)
    , _onTap(std::move(onTap))
    , _sample(new TooltipText(TooltipTextContent{.text = QStringLiteral("Aa"), .maxLines = 1}))
    , _name(new TooltipText(TooltipTextContent{.maxLines = 1, .overflow = TextOverflow::ellipsis}))
    , _chevron(new GlyphIcon(nullptr, kitglyphs::chevronForward(), {.size = double(st.chevronSize)}))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(_st.cardPadding.toMargins());
    row->setSpacing(_st.cardSpacing);
    row->addWidget(_sample, 0, Qt::AlignVCenter);
    row->addWidget(_name, 1, Qt::AlignVCenter);
    row->addWidget(_chevron, 0, Qt::AlignVCenter);
    // The children let mouse events through, so that hover, press and tap reach the card itself
    // instead of stopping at a label.
    _sample->setAttribute(Qt::WA_TransparentForMouseEvents);
    _name->setAttribute(Qt::WA_TransparentForMouseEvents);
    _chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
}

void FontFamilyCard::setContent(const FontFamilyContent &content)
{
    // _styled is false until the first restyle, so a first call without a family still goes
    // through although it equals the default content. Otherwise the name would stay empty.
    if (_styled && content == _content)
        return;
    _content = content;
    restyle();
}

void FontFamilyCard::lookChanged()
{
    restyle();
}

void FontFamilyCard::restyle()
{
    _styled = true;
    const ui::TextTheme &text = look().textTheme();
    ui::TextStyle sample = text.titleMedium;
    ui::TextStyle name = text.bodyMedium;
    name.color = look().color(&colour::ColorScheme::onSurfaceVariant);
    // Without a family both styles keep the one from the text theme, and the label below falls
    // back to the localized default text. Colours and styles are read afresh on each call, which
    // is why lookChanged() needs nothing more than this method.
    if (_content.family) {
        sample.family = *_content.family;
        name.family = *_content.family;
    }
    _sample->setContent({.text = QStringLiteral("Aa"), .style = sample, .maxLines = 1});
    const QString label = _content.family.value_or(currentAppLocalizations().defaultText());
    _name->setContent({.text = label, .style = name, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    setAccessibleLabel(currentAppLocalizations().fontFamily() + QStringLiteral(": ") + label);
    _chevron->setColor(look().color(&colour::ColorScheme::onSurfaceVariant));
    update();
}

void FontFamilyCard::activate()
{
    if (_onTap)
        _onTap();
}

void FontFamilyCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = _st.cardRadius;
    const QPainterPath shape = ui::superellipsePath(QRectF(rect()), ui::BorderRadius{r, r, r, r});
    painter.fillPath(shape, look().color(&colour::ColorScheme::surfaceContainerLow));
    const QColor onSurface = look().color(&colour::ColorScheme::onSurface);
    // Pressed is tested first, so a card both hovered and pressed gets the 0.1 overlay alone, not
    // 0.1 on top of 0.08.
    if (state().pressed)
        painter.fillPath(shape, ColorExtension::withAlpha(onSurface, 0.1));
    else if (state().hovered || state().focusVisible)
        painter.fillPath(shape, ColorExtension::withAlpha(onSurface, 0.08));
}

FontFamilyItem::FontFamilyItem(QWidget *parent, const ThemePageStyle &st)
    : View(parent)
    , _st(st)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(_st.cardTop);
    column->addWidget(new InfoHeader(Info{currentAppLocalizations().fontFamily(), themeglyphs::letterA()}));
    const double r = _st.cardRadius;
    _container = new ui::OpenContainer(
        [this](ui::OpenContainer::Open) {
            // The builder records the card it makes and fills it from _content, so content set
            // before the card exists is not lost.
            _card = new FontFamilyCard([this] { open(); }, nullptr, _st);
            _card->setContent(_content);
            return _card;
        },
        [](ui::OpenContainer::Close) { return routes::fontFamily(nullptr); },
        {.closedShape = ui::BorderRadius{r, r, r, r}, .duration = std::chrono::milliseconds(300)});
    auto *inset = new QHBoxLayout;
    inset->setContentsMargins(_st.cardInset, 0, _st.cardInset, 0);
    inset->addWidget(_container);
    column->addLayout(inset);
}

void FontFamilyItem::setContent(const FontFamilyContent &content)
{
    _content = content;
    // No card exists until the container has run its builder; until then the stored copy is
    // enough.
    if (_card)
        _card->setContent(content);
}

void FontFamilyItem::open()
{
    // The narrow layout grows the card into the page; wider ones show the
    // page in a side sheet.
    if (ui::isMobileView(this)) {
        _container->openContainer();
        return;
    }
    // The context is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would live in the lambda object, which is gone once open() returns.
    // The QPointer turns null if the item is destroyed before the body runs.
    const auto show = [](QPointer<QWidget> context) -> QCoro::Task<> {
        if (!context)
            co_return;
        auto showing = showSheet<bool>(context, [](QWidget *parent) { return routes::fontFamily(parent); });
        const std::optional<bool> ignored = co_await std::move(showing);
        (void)ignored;
    };
    cells::spawn(show(QPointer<QWidget>(this)), QStringLiteral("font family sheet"));
}
