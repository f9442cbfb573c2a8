/*
 * Builds the about page's widgets once, then keeps them in step with the watched state. The
 * constructor lays out the hero and an empty link stack and registers a part that passes each new
 * AboutContent to setContent. That compares it with the content held before and calls applyTexts,
 * rebuildLinks or both, so unchanged link rows survive an update check. Taps on the icon take a
 * separate path through the detector to developerModeDetected.
 */
#include "app/views/about/about_view.h"

#include "app/icons/glyph_icon.h"
#include "app/icons/tools_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/common_action.h"
#include "app/actions/settings_action.h"
#include "app/providers/dialogs.h"
#include "app/views/about/about_style.h"
#include "app/views/about/developer_mode_detector.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/pictures/app_icon_tile.h"
#include "app/widgets/pictures/link_badge.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/screen_support/status_messages.h"
#include "app/widgets/text/centred_text.h"

#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/look/look_styles.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString kAboutProductName = QStringLiteral("Larkmoor");

// A widget of fixed size, centred in the width it is given.
QWidget *centredInWidth(QWidget *child)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Equal stretches share the spare width: a child 100 wide in a row of 420 gets 160 on either
    // side.
    layout->addStretch(1);
    layout->addWidget(child);
    layout->addStretch(1);
    return row;
}

QString linkTitle(AboutLinkKind kind)
{
    switch (kind) {
    case AboutLinkKind::website:
        return QStringLiteral("官网");
    case AboutLinkKind::sourceProject:
        return QStringLiteral("基于开源项目 Brannock（GPL-3.0）");
    case AboutLinkKind::coreProject:
        // The one title here that comes from the loaded texts, so the rows must be made again when
        // the locale changes.
        return currentAppLocalizations().core();
    case AboutLinkKind::channel:
        return QStringLiteral("Telegram");
    }
    return {};
}

const Glyph &linkGlyph(AboutLinkKind kind)
{
    switch (kind) {
    case AboutLinkKind::coreProject:
        return toolsglyphs::chip();
    case AboutLinkKind::channel:
        return toolsglyphs::paperPlane();
    case AboutLinkKind::website:
    case AboutLinkKind::sourceProject:
        // Both share the glyph returned after the switch; naming them keeps the switch complete,
        // so a compiler can warn when a kind is added.
        break;
    }
    return toolsglyphs::codeBrackets();
}

} // namespace

AboutView::AboutView(QWidget *parent)
    : Screen(parent)
    , _detector(std::make_unique<DeveloperModeDetector>([this] { developerModeDetected(); }))
{
    const AboutPageStyle &st = defaultAboutPage;
    // The detector is made in the initializer list, so it exists before the icon can be tapped.
    _icon = new AppIconTile(kAboutProductName, [this] { _detector->tap(); });
    _version = new CentredText({.style = &ui::TextTheme::bodySmall, .color = &colour::ColorScheme::onSurfaceVariant});
    // This label and the check button start without text; applyTexts fills them on the first
    // setContent.
    _desc = new CentredText({.style = &ui::TextTheme::bodyMedium, .maxWidth = defaultAboutPage.descriptionWidth});
    _check = new Button(ButtonKind::tonal);
    _check->setIcon(toolsglyphs::circularArrows());

    auto *hero = new ui::VStack(nullptr, {.padding = QMargins(0, st.heroTop, 0, 0), .spacing = st.heroSpacing});
    hero->add(centredInWidth(_icon));
    hero->add(new CentredText({.text = kAboutProductName, .style = &ui::TextTheme::titleLarge, .weight = 700}));
    hero->add(_version);
    hero->add(_desc);
    hero->add(centredInWidth(_check));

    _links = new ui::VStack;
    auto *column = new ui::VStack(
        nullptr, {.padding = QMargins(st.sideMargin, 0, st.sideMargin, st.bottomGap), .spacing = st.sectionGap});
    column->add(hero);
    column->add(_links);

    _body = new ScrollView;
    _body->setObjectName(QStringLiteral("aboutBody"));
    _body->setWidget(column);
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _body), {.title = currentAppLocalizations().about()});
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_scaffold);

    // Registered last, because setContent uses the scaffold, labels, button and link stack made
    // above and would meet null pointers if it ran sooner.
    watch().part([this](cells::Ref &ref) { setContent(aboutContent(ref)); });
}

// Defined here because the header only forward-declares DeveloperModeDetector, and destroying the
// unique_ptr needs the complete type.
AboutView::~AboutView() = default;

void AboutView::setContent(const AboutContent &content)
{
    // Without _built, a first content equal to the default AboutContent would count as unchanged,
    // and the page would stay without its texts.
    if (_built && content == _content)
        return;
    // The new content is stored before anything is refreshed, since applyTexts and rebuildLinks
    // read _content. When a check starts, only checking differs: applyTexts runs and the link rows
    // stay. When only the locale differs, both run.
    const AboutContent before = std::exchange(_content, content);
    const bool first = !std::exchange(_built, true);
    if (first || before.checking != _content.checking || before.locale != _content.locale)
        applyTexts();
    _version->setContent({.text = versionLine(_content.version),
                          .style = &ui::TextTheme::bodySmall,
                          .color = &colour::ColorScheme::onSurfaceVariant});
    if (first || before.links != _content.links || before.locale != _content.locale)
        rebuildLinks();
}

void AboutView::applyTexts()
{
    const AppLocalizations &texts = currentAppLocalizations();
    _scaffold->setContent({.title = texts.about(), .isLoading = _content.checking});
    _desc->setContent({.text = texts.desc(), .style = &ui::TextTheme::bodyMedium, .maxWidth = defaultAboutPage.descriptionWidth});
    _check->setLabel(texts.checkUpdate());
    // Disabled while a check runs; the action also returns at once then.
    if (_content.checking) {
        _check->setOnPressed({});
    } else {
        _check->setOnPressed([this] {
            const std::shared_ptr<CommonAction> common = action(commonActionProvider);
            cells::spawn(common->checkUpdate(), QStringLiteral("check for updates"));
        });
    }
}

void AboutView::rebuildLinks()
{
    // deleteLater waits for the event loop, so the old section is hidden now; otherwise it could
    // still show beside the new one. Waiting also means a row is not destroyed in the middle of
    // its own tap handler.
    for (QWidget *old : _links->children()) {
        old->hide();
        old->deleteLater();
    }
    // The stack keeps its children until they go.
    _linkRows.clear();
    // With no links the "More" heading is left out too, and linkRows() is empty.
    if (_content.links.isEmpty())
        return;
    // The same rows go into two lists: this one has the widget type the section takes, while
    // _linkRows keeps them as ListItem for linkRows().
    QList<QWidget *> rows;
    for (const AboutLinkContent &link : std::as_const(_content.links)) {
        ListItem *row = makeLinkRow(link);
        _linkRows.append(row);
        rows.append(row);
    }
    _links->add(generateSectionV3(rows, currentAppLocalizations().more()));
}

ListItem *AboutView::makeLinkRow(const AboutLinkContent &link)
{
    // One line, cut with an ellipsis.
    auto *subtitle = new RowText(link.shown, &BuildContextExtension::listSubtitleStyle, 1, true);
    // The tap handler captures its own copy of the address, because link refers to an element of
    // _content, which a later setContent replaces.
    const QString url = link.url;
    return new ListItem(ListItemContent{
        .leading = new LinkBadge(linkGlyph(link.kind)),
        .title = RowText::title(linkTitle(link.kind)),
        .subtitle = subtitle,
        .trailing = new GlyphIcon(nullptr, toolsglyphs::openExternal(), {.size = 20}),
        .onTap = [url] { cells::spawn(dialogs().openUrl(url), QStringLiteral("open link")); },
    });
}

void AboutView::developerModeDetected()
{
    // The detector resets its count before calling back, so five more taps run this again, setting
    // the same value and showing the tip once more.
    action(settingsActionProvider)->setDeveloperMode(true);
    BuildContextExtension::showNotifier(this, currentAppLocalizations().developerModeEnableTip(), MessageLevel::success);
}
