// The switchable rule row: its look, the two-line cut with a tooltip, and a
// tap or the switch reporting the new value.

#include "app/views/shared/form/rule_status_item.h"

#include "app/views/shared/form/rule_rows.h"
#include "app/l10n/l10n.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/text/text.h"
#include "tests/support/screen_scene.h"

#include "platform/ui/look/look.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace rulestatusitemtest {

// Shows two switchable rule rows, a short one that is on and a very long one that is off, and
// checks their look, their text and what a tap reports. Both rows write to one shared list of
// changes, so the list also records the order of the taps. The pictures are taken before the taps,
// while both rows still show their first state.
Rule ruleWith(const QString &content)
{
    return Rule{.id = 1, .ruleAction = RuleAction::DOMAIN_SUFFIX, .content = content, .ruleTarget = "DIRECT"};
}

TEST(RuleStatusItemTest, ALongRuleTakesTwoLinesWithATooltipAndATapFlipsIt)
{
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    ScreenScene scene(QStringLiteral("form"));
    QList<bool> changes;
    auto *page = new ui::View;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *shortRow = new RuleStatusItem([&changes](bool on) { changes.append(on); });
    auto *longRow = new RuleStatusItem([&changes](bool on) { changes.append(on); });
    shortRow->setContent({Rule{.id = 2, .ruleAction = RuleAction::DOMAIN, .content = "a.com", .ruleTarget = "DIRECT"}, true});
    // The content is 304 characters long, far more than two lines can hold at a width of 400, so
    // the text must be cut.
    longRow->setContent({ruleWith(QString(300, u'a') + QStringLiteral(".com")), false});
    column->addWidget(shortRow);
    column->addWidget(longRow);
    column->addStretch(1);
    scene.mount(page, QSize(400, 240));
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        scene.setBrightness(brightness);
        scene.expectLooksLike(brightness == colour::Brightness::light ? QStringLiteral("rule-status-items-light")
                                                                      : QStringLiteral("rule-status-items-dark"));
    }

    // The long text does not make the row taller; it has the same height as the ordinary rule row.
    EXPECT_EQ(longRow->height(), qRound(ruleItemHeight(longRow->look())));
    EXPECT_EQ(longRow->text()->block().lineCount(), 2);
    EXPECT_TRUE(longRow->text()->hasTooltip());
    EXPECT_FALSE(shortRow->text()->hasTooltip());
    EXPECT_EQ(shortRow->item()->accessibleName(), QStringLiteral("DOMAIN,a.com,DIRECT"));

    QTest::mouseClick(longRow->text(), Qt::LeftButton);
    QTest::mouseClick(shortRow->text(), Qt::LeftButton);
    scene.settle();
    // The long row was off and is tapped first, giving true; the short row was on and gives false.
    EXPECT_EQ(changes, (QList<bool>{true, false})) << "a tap asks for the opposite of what is shown";
}

} // namespace rulestatusitemtest
