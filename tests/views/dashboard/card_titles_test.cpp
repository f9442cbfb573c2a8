#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/views/dashboard/network_detection.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/text/text.h"

#include "platform/ui/look/look_styles.h"
#include "platform/ui/look/measure.h"

#include "tests/support/descendants.h"
#include "tests/views/dashboard/dashboard_page_support.h"

#include <gtest/gtest.h>

namespace cardtitlestest {

using dashboardpagetest::PageScene;
using testsupport::descendantsOf;

// Every card the dashboard offers, at the widths of a narrow, a laptop and a
// desktop window, in English and in Russian (whose titles run longest): a
// title is cut only when the card leaves it no room even at three quarters
// of its size, with its whole text on hover; a title that fits keeps its
// full size.
TEST(DashboardCardTitles, ATitleIsCutOnlyWhereTheCardLeavesItNoRoom)
{
    struct Case
    {
        const char *locale;
        int width;
    };
    const Case cases[] = {{"en", 400}, {"en", 800}, {"en", 1280}, {"ru", 400}, {"ru", 800}, {"ru", 1280}};
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.locale);
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.width));
        (void)AppLocalizations::load(Locale(name));
        PageScene s(dashboardpagetest::everyOffered(), QSize(c.width, 2400));
        s.scene.container().notifier(loadedLocaleProvider).setValue(QLocale(name));
        s.scene.setLocale(QLocale(name));
        s.scene.settle();
        // The headers' labels, and the title the network-detection card
        // sets between its sign and its info button.
        QList<TooltipText *> labels;
        for (const InfoHeader *header : descendantsOf<InfoHeader>(s.view))
            labels.append(descendantsOf<TooltipText>(header));
        for (const NetworkDetection *card : descendantsOf<NetworkDetection>(s.view)) {
            for (TooltipText *text : descendantsOf<TooltipText>(card))
                if (text->content().text == currentAppLocalizations().networkDetection())
                    labels.append(text);
        }
        int titles = 0;
        {
            for (const TooltipText *label : labels) {
                ++titles;
                const QString text = label->content().text;
                ui::TextStyle full = BuildContextExtension::sectionHeaderStyle(label->look().theme());
                auto &measure = label->look().measure();
                const double natural = measure.computeTextSize({.text = text, .style = full, .maxLines = 1}).width();
                const double shown = label->content().style->fontSize.value_or(0);
                if (natural <= label->width()) {
                    EXPECT_EQ(shown, full.fontSize.value_or(0)) << text.toStdString() << " set smaller though it fits";
                    EXPECT_FALSE(label->block().isCut()) << text.toStdString();
                    continue;
                }
                if (!label->block().isCut())
                    continue;
                ui::TextStyle smallest = full;
                smallest.fontSize = *full.fontSize * 0.75;
                EXPECT_GT(measure.computeTextSize({.text = text, .style = smallest, .maxLines = 1}).width(),
                          label->width())
                    << text.toStdString() << " cut at " << label->width() << " px though it fits smaller";
                EXPECT_TRUE(label->hasTooltip()) << text.toStdString() << " cut without its whole text on hover";
            }
        }
        // The walk met the cards' headers.
        EXPECT_GE(titles, 13);
    }
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
}

} // namespace cardtitlestest
