// The rule row: its look over the marking cases, the width the target may
// take, and the tap and check box intents.

#include "app/views/shared/form/rule_item.h"
#include "app/views/shared/form/rule_item_line.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/rule_rows.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/text/text.h"
#include "tests/support/screen_scene.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ruleitemtest {

// Draws rule rows in a scene and checks their look, their invalid marks, the room their target
// gets and what a click reports. The parameterised test puts a column of differing rows on one
// page, compares it with pictures in light and dark, and then inspects single rows by their place
// in the case list. The intent test clicks one row outside and inside selection mode and watches
// its two callbacks. English is loaded before a row is filled, since the expected texts are in
// that language.
Rule ruleOf(RuleAction type, const QString &content, const QString &target)
{
    return Rule{.id = 1, .ruleAction = type, .content = content, .ruleTarget = target};
}

class RuleItemTest : public ::testing::TestWithParam<int>
{
protected:
    RuleItemTest() { (void)AppLocalizations::load(Locale(QStringLiteral("en"))); }
};

TEST_P(RuleItemTest, MarksEachCaseAndKeepsTheTargetWithinItsShare)
{
    const int width = GetParam();
    ScreenScene scene(QStringLiteral("form"));
    auto *page = new ui::View;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    // The checks below find rows by index, so a case put in the middle would shift them. Rows 3
    // and 4 hold the same Proxy rule and differ only in `checked`, row 5 has no content, and row 6
    // is long enough to be cut.
    const QList<RuleItemContent> cases{
        {.rule = ruleOf(RuleAction::DOMAIN, "a.com", "DIRECT")},
        {.rule = ruleOf(RuleAction::DOMAIN_SUFFIX, "ads.example.com", "REJECT"), .isSelected = true,
         .isSelecting = true},
        {.rule = ruleOf(RuleAction::DOMAIN_KEYWORD, "tracker", "match"), .allowMatchTarget = true},
        {.rule = ruleOf(RuleAction::DOMAIN, "a.com", "Proxy")},
        {.rule = ruleOf(RuleAction::DOMAIN, "a.com", "Proxy"), .checked = true},
        {.rule = Rule{.id = 1, .ruleAction = RuleAction::MATCH, .ruleTarget = "PASS"}},
        {.rule = ruleOf(RuleAction::PROCESS_NAME_REGEX,
                        "(?i)^(qbittorrent|transmission.*|deluge.*|aria2c|motrix|utorrent|bitcomet)(\\.exe)?$",
                        "a-very-long-group-name-that-does-not-fit-anywhere")},
    };
    QList<RuleItem *> rows;
    for (const RuleItemContent &content : cases) {
        // No callbacks are given, because these rows are drawn and measured but not clicked.
        auto *row = new RuleItem({});
        row->setContent(content);
        column->addWidget(row);
        rows.append(row);
    }
    // Takes up the spare height of the page, so the rows are not stretched and the height check
    // below can hold.
    column->addStretch(1);
    scene.mount(page, QSize(width, 620));
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        scene.setBrightness(brightness);
        scene.expectLooksLike(QStringLiteral("rule-items-%1-%2")
                                  .arg(width)
                                  .arg(brightness == colour::Brightness::light ? "light" : "dark"));
    }

    for (RuleItem *row : rows) {
        const double w = row->line()->width();
        EXPECT_LE(row->line()->trailing()->width(), 0.5 * w + 1);
        EXPECT_EQ(row->height(), qRound(ruleItemHeight(row->look())));
    }
    EXPECT_FALSE(rows.at(0)->line()->tipButton()->isVisible());
    EXPECT_TRUE(rows.at(3)->line()->tipButton()->isVisible());
    EXPECT_EQ(rows.at(3)->line()->tipButton()->message(), QStringLiteral("Proxy is an invalid policy"));
    EXPECT_FALSE(rows.at(4)->line()->tipButton()->isVisible()) << "a checker that finds nothing keeps it valid";
    EXPECT_FALSE(rows.at(5)->line()->payloadText()->isVisible()) << "MATCH has no payload line";
    EXPECT_EQ(rows.at(2)->line()->targetText()->content().text, QStringLiteral("MATCH-TARGET"));
    EXPECT_TRUE(rows.at(6)->line()->targetText()->hasTooltip()) << "a cut target keeps a tooltip";
    EXPECT_EQ(rows.at(0)->item()->accessibleName(), QStringLiteral("DOMAIN a.com DIRECT"));
}

INSTANTIATE_TEST_SUITE_P(Widths, RuleItemTest, ::testing::Values(400, 1000));

TEST(RuleItemIntentTest, ATapEditsOutsideASelectionAndTogglesWithin)
{
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    ScreenScene scene(QStringLiteral("form"));
    QList<qint64> pressed;
    int selected = 0;
    auto *row = new RuleItem({.onSelected = [&selected] { ++selected; },
                              .onPressed = [&pressed](const Rule &rule) { pressed.append(rule.id); }});
    Rule rule = ruleOf(RuleAction::DOMAIN, "a.com", "DIRECT");
    // Differs from the id 1 that ruleOf sets, so the callback is seen to hand over this very rule.
    rule.id = 7;
    row->setContent({.rule = rule});
    scene.mount(row, QSize(400, 80));
    QTest::mouseClick(row->line(), Qt::LeftButton);
    scene.settle();
    EXPECT_EQ(pressed, QList<qint64>{7});
    EXPECT_EQ(selected, 0);
    // Filling the same row again switches it to selection mode; the callbacks given at
    // construction stay.
    row->setContent({.rule = rule, .isSelected = true, .isSelecting = true});
    QTest::mouseClick(row->line(), Qt::LeftButton);
    scene.settle();
    // Still a single 7: the second click went to onSelected alone and did not open the rule as
    // well.
    EXPECT_EQ(pressed, QList<qint64>{7});
    EXPECT_EQ(selected, 1);
}

} // namespace ruleitemtest
