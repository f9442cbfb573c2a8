#include "app/ui_services/failure_details_sheet.h"
#include "app/widgets/scaffold/scaffold.h"

#include "app/ui_services/dialog_service.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/text/text.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/ui_services/service_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

namespace failuredetailstest {

UpdatingMessage failure(const char *label, const char *message)
{
    UpdatingMessage item;
    item.label = QString::fromUtf8(label);
    item.message = QString::fromUtf8(message);
    return item;
}

QStringList labelsIn(QWidget *section)
{
    QStringList labels;
    for (const TooltipText *text : servicetest::descendantsOf<TooltipText>(section))
        labels.append(text->content().text);
    return labels;
}

QString footerOf(QWidget *section)
{
    const QList<ListFooter *> footers = servicetest::descendantsOf<ListFooter>(section);
    return footers.size() == 1 ? footers.front()->footerText()->text() : QString();
}

// A batch as a profile update reports it: two messages shared, one alone,
// a label too long for a narrow row and one that looks like markup.
QList<UpdatingMessage> batch()
{
    return {failure("Home", "HTTP 404 Not Found"),
            failure("Office", "Timed out after 30 s"),
            failure("A subscription whose name is far too long to fit on one line of a narrow window",
                    "HTTP 404 Not Found"),
            failure("Backup", "Timed out after 30 s"),
            failure("<b>Markup</b> &amp; more", "Certificate expired <i>yesterday</i>")};
}

TEST(FailureDetails, ItemsAreGroupedByMessageInFirstOccurrenceOrder)
{
    struct Case
    {
        const char *name;
        QList<UpdatingMessage> failures;
        QList<FailureGroup> groups;
    };
    const QList<Case> cases = {
        {"none", {}, {}},
        {"A and C share a message, B has another",
         {failure("A", "one"), failure("B", "two"), failure("C", "one")},
         {{QStringLiteral("one"), {QStringLiteral("A"), QStringLiteral("C")}},
          {QStringLiteral("two"), {QStringLiteral("B")}}}},
        {"a later message first seen later stays after",
         {failure("A", "two"), failure("B", "one"), failure("C", "two"), failure("D", "one")},
         {{QStringLiteral("two"), {QStringLiteral("A"), QStringLiteral("C")}},
          {QStringLiteral("one"), {QStringLiteral("B"), QStringLiteral("D")}}}},
        {"a label failing twice is listed twice",
         {failure("A", "one"), failure("A", "one")},
         {{QStringLiteral("one"), {QStringLiteral("A"), QStringLiteral("A")}}}},
        {"messages differing in case are two groups",
         {failure("A", "Timeout"), failure("B", "timeout")},
         {{QStringLiteral("Timeout"), {QStringLiteral("A")}}, {QStringLiteral("timeout"), {QStringLiteral("B")}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(groupFailures(c.failures), c.groups);
    }
}

TEST(FailureDetails, OneSectionPerMessageWithItsLabelsAsRowsAndTheMessageAsFooter)
{
    ScreenScene scene(QStringLiteral("failure_details"));
    auto *sheet = scene.mount(new FailureDetailsSheet(batch()), QSize(360, 640));
    EXPECT_EQ(sheet->title(), QStringLiteral("Error details"));
    const QList<QWidget *> sections = sheet->sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(labelsIn(sections[0]),
              (QStringList{QStringLiteral("Home"),
                           QStringLiteral("A subscription whose name is far too long to fit on one line of a narrow "
                                          "window")}));
    EXPECT_EQ(footerOf(sections[0]), QStringLiteral("HTTP 404 Not Found"));
    EXPECT_EQ(labelsIn(sections[1]), (QStringList{QStringLiteral("Office"), QStringLiteral("Backup")}));
    EXPECT_EQ(footerOf(sections[1]), QStringLiteral("Timed out after 30 s"));
    EXPECT_EQ(labelsIn(sections[2]), QStringList{QStringLiteral("<b>Markup</b> &amp; more")});
    EXPECT_EQ(servicetest::descendantsOf<DecorationListItem>(sections[0]).size(), 2);

    // Each label on one line; the long one is cut and whole in its tooltip.
    for (QWidget *section : sections) {
        for (const TooltipText *text : servicetest::descendantsOf<TooltipText>(section)) {
            EXPECT_EQ(text->content().maxLines, 1);
            EXPECT_EQ(text->hasTooltip(), text->content().text.startsWith(QStringLiteral("A subscription")))
                << qPrintable(text->content().text);
        }
    }

    // 24 between sections at text scale 1, and the list clears the app bar.
    for (int i = 1; i < sections.size(); ++i)
        EXPECT_EQ(sections[i]->y() - (sections[i - 1]->y() + sections[i - 1]->height()), 24);
    const QPoint firstTop = sections[0]->mapTo(sheet, QPoint(0, 0));
    const QList<CommonScaffold *> frames = servicetest::descendantsOf<CommonScaffold>(sheet);
    ASSERT_EQ(frames.size(), 1);
    QWidget *bar = frames.front()->appBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_GE(firstTop.y(), bar->mapTo(sheet, QPoint(0, bar->height())).y());
    EXPECT_EQ(firstTop.x(), 16);
}

TEST(FailureDetails, TheGapBetweenSectionsShrinksWithASmallerTextScaleButNeverGrows)
{
    for (const double scale : {1.4, 0.8}) {
        SCOPED_TRACE(scale);
        ScreenScene scene(QStringLiteral("failure_details"), {.textScale = scale});
        ASSERT_DOUBLE_EQ(scene.look().textScale(), scale);
        // Half the text scale's change, and never above 24.
        const int gap = scale > 1 ? 24 : qRound(24 * (1 + (scale - 1) / 2));
        auto *sheet = scene.mount(new FailureDetailsSheet(batch()), QSize(360, 640));
        const QList<QWidget *> sections = sheet->sections();
        ASSERT_EQ(sections.size(), 3);
        EXPECT_EQ(sections[1]->y() - (sections[0]->y() + sections[0]->height()), gap);
    }
}

// The sheet as the root page opens it: a bottom sheet in the narrow window,
// a side sheet in the wide one.
TEST(FailureDetailsScreens, TheSheetInANarrowAndAWideWindowLightAndDark)
{
    for (const auto &[size, name] : {std::pair{QSize(360, 640), "narrow"}, std::pair{QSize(1000, 800), "wide"}}) {
        ScreenScene scene(QStringLiteral("failure_details"));
        QPointer<ui::Navigator> navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        auto *home = new QWidget;
        navigator->add(std::make_unique<ui::PageRoute>(home));
        ui::RootNavigatorScope root(navigator);
        DialogService service;
        auto task = service.showFailureDetails(batch());
        scene.settle();
        scene.expectLooksLike(QString::fromLatin1(name) + QStringLiteral("-light"));
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(QString::fromLatin1(name) + QStringLiteral("-dark"));
        delete navigator.data();
        scene.settle();
        runPosted();
    }
}

} // namespace failuredetailstest
