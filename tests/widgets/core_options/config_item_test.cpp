#include "app/l10n/l10n.h"
#include "app/widgets/core_options/config_item.h"
#include "app/widgets/core_options/config_validators.h"

#include "platform/cells/cells.h"
#include "platform/ui/route/modal_route.h"

#include "tests/widgets/core_options/config_item_test_support.h"

#include <QAccessible>
#include <QVBoxLayout>

#include <gtest/gtest.h>


using namespace configitemtest;
using dialogtest::press;

TEST(ConfigTextItem, EntriesAndWhatTheyWrite)
{
    struct Case
    {
        const char *name;
        bool allowEmpty;
        QString entered;
        // The written value; none: nothing written.
        std::optional<QString> written;
        // The field's error while the dialog stays open.
        QString error;
    };
    const Case cases[] = {
        {"a blank entry is refused with the empty message", false, "   ", std::nullopt, "Port cannot be empty"},
        {"with empties allowed a blank entry saves the empty text", true, "   ", QString(""), {}},
        {"an entry equal to the stored value once trimmed writes nothing", false, " 7890 ", std::nullopt, {}},
        {"a new entry is written once, trimmed", false, " 8080", QString("8080"), {}},
        {"the validator speaks for a non-empty entry", false, "80-", std::nullopt,
         "Enter a port or a range such as 443 or 8000-9000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RowsScene scene;
        scene.container().notifier(textCell).setValue(QStringLiteral("7890"));
        auto *row = scene.add(new ConfigTextItem({.title = fixed("Port"),
                                                  .onChanged = scene.writer(textCell)},
                                                 {.maxLength = 16,
                                                  .validator = validatePortRange,
                                                  .normalize = trimmed,
                                                  .allowEmpty = c.allowEmpty}), textCell);
        scene.show();
        ASSERT_NE(row->item(), nullptr);
        EXPECT_EQ(row->subtitleFor(QStringLiteral("7890")), std::optional<QString>(QStringLiteral("7890")));
        row->item()->tap();
        scene.edit.settle();
        auto *dialog = scene.dialog<InputDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->field()->text(), QStringLiteral("7890"));
        dialog->field()->setText(c.entered);
        press(dialog->submitButton());
        scene.edit.settle();
        EXPECT_EQ(scene.writes, c.written ? 1 : 0);
        if (c.written) {
            EXPECT_EQ(scene.container().read(textCell), *c.written);
        }
        if (!c.error.isEmpty()) {
            EXPECT_EQ(scene.dialog<InputDialog>(), dialog) << "the dialog stays open";
            EXPECT_EQ(dialog->field()->errorText(), c.error);
        } else {
            EXPECT_EQ(scene.dialog<InputDialog>(), nullptr);
        }
    }
}

TEST(ConfigTextItem, ADismissedDialogWritesNothingAndTheRowFollowsItsCell)
{
    RowsScene scene;
    scene.container().notifier(textCell).setValue(QString());
    auto *row = scene.add(new ConfigTextItem({.title = fixed("Name"),
                                              .subtitle = fixed("Not set"),
                                              .onChanged = scene.writer(textCell)},
                                             {.maxLength = 64, .normalize = trimmed}), textCell);
    scene.show();
    EXPECT_EQ(row->subtitleFor(QString()), std::optional<QString>(QStringLiteral("Not set")));
    row->apply(std::nullopt);
    EXPECT_EQ(scene.writes, 0);
    ListItem *before = row->item();
    scene.container().notifier(textCell).setValue(QStringLiteral("home"));
    scene.edit.settle();
    EXPECT_NE(row->item(), before) << "a new value builds a new row";
    EXPECT_EQ(row->value(), std::optional<QString>(QStringLiteral("home")));
}

TEST(ConfigTextItem, AMaskedRowNeverShowsItsValue)
{
    const QString secret = QStringLiteral("hunter2-secret");
    RowsScene scene;
    scene.container().notifier(textCell).setValue(secret);
    auto *row = scene.add(new ConfigTextItem({.title = fixed("Secret"),
                                              .subtitle = fixed("Not set"),
                                              .onChanged = scene.writer(textCell)},
                                             {.maxLength = 128, .normalize = trimmed, .masked = true}), textCell);
    scene.show();
    EXPECT_EQ(row->subtitleFor(secret), std::optional<QString>(ConfigTextItem::kMask.toString()));
    EXPECT_EQ(row->subtitleFor(QStringLiteral("x")), row->subtitleFor(secret)) << "the mask tells no length";
    EXPECT_EQ(row->subtitleFor(QString()), std::optional<QString>(QStringLiteral("Not set")));
    for (QObject *child : row->findChildren<QObject *>()) {
        if (auto *text = dynamic_cast<RowText *>(child)) {
            EXPECT_FALSE(text->text().contains(secret));
        }
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            EXPECT_FALSE(widget->accessibleName().contains(secret));
            EXPECT_FALSE(widget->toolTip().contains(secret));
        }
    }

    row->item()->tap();
    scene.edit.settle();
    auto *dialog = scene.dialog<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->field()->isObscured()) << "the dialog masks the secret too";
    dialog->field()->setText(QStringLiteral(" new-secret "));
    press(dialog->submitButton());
    scene.edit.settle();
    EXPECT_EQ(scene.writes, 1);
    EXPECT_EQ(scene.container().read(textCell), QStringLiteral("new-secret"));
}

TEST(ConfigToggleItem, ASwitchWritesTheNewFlag)
{
    RowsScene scene;
    scene.container().notifier(flagCell).setValue(false);
    auto *row = scene.add(new ConfigToggleItem({.title = fixed("IPv6"),
                                                .onChanged = scene.writer(flagCell)}), flagCell);
    scene.show();
    ASSERT_NE(row->item()->toggleControl(), nullptr);
    EXPECT_FALSE(row->item()->toggleControl()->value());
    press(row->item()->toggleControl());
    scene.edit.settle();
    EXPECT_EQ(scene.writes, 1);
    EXPECT_TRUE(scene.container().read(flagCell));
    EXPECT_TRUE(row->item()->toggleControl()->value()) << "the row follows its cell";
}

TEST(ConfigOptionsItem, AChoiceOfNothingOrNoChoiceWritesNothing)
{
    struct Case
    {
        const char *name;
        // The option chosen; -1: the dialog is dismissed.
        int chosen;
        int writes;
    };
    const Case cases[] = {
        {"a dismissed dialog", -1, 0},
        {"the none option", 0, 0},
        {"a real option", 2, 1},
    };
    const QList<std::optional<QString>> options{std::nullopt, QStringLiteral("rule"), QStringLiteral("global")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RowsScene scene;
        scene.container().notifier(choiceCell).setValue(QStringLiteral("rule"));
        auto *row = scene.add(new ConfigOptionsItem<std::optional<QString>>(
            {.title = fixed("Mode"),
             .onChanged = scene.writer(choiceCell)},
            options, [](const std::optional<QString> &o) { return o.value_or(QStringLiteral("Default")); }),
            choiceCell);
        scene.show();
        row->item()->tap();
        scene.edit.settle();
        auto *dialog = scene.dialog<OptionsDialogBase>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->currentIndex(), 1);
        if (c.chosen < 0) {
            auto *route = dynamic_cast<ui::ModalRoute *>(scene.edit.dialogs.navigator->currentRoute());
            ASSERT_NE(route, nullptr);
            QTest::keyClick(route->page(), Qt::Key_Escape);
        } else {
            dialog->select(c.chosen);
        }
        scene.edit.settle();
        EXPECT_EQ(scene.writes, c.writes);
        if (c.writes) {
            EXPECT_EQ(scene.container().read(choiceCell), options.at(c.chosen));
        }
    }
}

TEST(ConfigListEditItem, TheSubtitleCountsTheItems)
{
    struct Case
    {
        QStringList value;
        ConfigText subtitle;
        QString expected;
    };
    const Case cases[] = {
        {{}, {}, "None"},
        {{"a"}, {}, "1 item"},
        {{"a", "b"}, {}, "2 items"},
        {{"a", "b", "c", "d", "e"}, {}, "5 items"},
        {{"a"}, fixed("Domains that skip the proxy"), "Domains that skip the proxy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        RowsScene scene;
        scene.container().notifier(listCell).setValue(c.value);
        auto *row = scene.add(new ConfigListEditItem({.title = fixed("Bypass"),
                                                      .subtitle = c.subtitle,
                                                      .onChanged = scene.writer(listCell)},
                                                     {.maxLength = 64}), listCell);
        scene.show();
        EXPECT_EQ(row->subtitleFor(currentAppLocalizations(), c.value), c.expected);
    }
}

TEST(ConfigListEditItem, ThePageWritesOnlyAChangedList)
{
    // Wide: the page is pushed; narrow: the row opens into it.
    for (const QSize size : {QSize(1000, 800), QSize(360, 640)}) {
        SCOPED_TRACE(size.width());
        RowsScene scene(size);
        const QStringList stored{"a.com", "b.com"};
        scene.container().notifier(listCell).setValue(stored);
        auto *row = scene.add(new ConfigListEditItem({.title = fixed("Bypass"),
                                                      .onChanged = scene.writer(listCell)},
                                                     {.maxLength = 64, .itemValidator = validateHost}), listCell);
        scene.show();
        const int routes = scene.edit.routeCount();

        row->item()->tap();
        scene.edit.settle();
        auto *page = scene.dialog<ListEditView>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->entries().keys(), stored);
        page->back();
        scene.edit.settle();
        EXPECT_EQ(scene.edit.routeCount(), routes);
        EXPECT_EQ(scene.writes, 0) << "an unchanged list writes nothing";

        row->item()->tap();
        scene.edit.settle();
        page = scene.dialog<ListEditView>();
        ASSERT_NE(page, nullptr);
        page->list()->reorderItem(0, 1);
        scene.edit.settle();
        page->back();
        scene.edit.settle();
        EXPECT_EQ(scene.writes, 1);
        EXPECT_EQ(scene.container().read(listCell), (QStringList{"b.com", "a.com"}));

        row->apply(QStringList{"b.com", "a.com"});
        EXPECT_EQ(scene.writes, 1) << "a result equal to the list writes nothing";
    }
}

TEST(ConfigTextItem, ANumericRowTakesDigitsOnly)
{
    RowsScene scene;
    scene.container().notifier(textCell).setValue(QStringLiteral("10"));
    auto *row = scene.add(new ConfigTextItem({.title = fixed("Retries"),
                                              .onChanged = scene.writer(textCell)},
                                             {.maxLength = 4, .numeric = true, .normalize = trimmed}), textCell);
    scene.show();
    row->item()->tap();
    scene.edit.settle();
    auto *dialog = scene.dialog<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->field()->isObscured());
    dialog->field()->setText(QString());
    QTest::keyClicks(dialog->field()->editor(), QStringLiteral("1a2-3 45"));
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("1234")) << "digits only, at most four";
    press(dialog->submitButton());
    scene.edit.settle();
    EXPECT_EQ(scene.writes, 1);
    EXPECT_EQ(scene.container().read(textCell), QStringLiteral("1234"));
}
