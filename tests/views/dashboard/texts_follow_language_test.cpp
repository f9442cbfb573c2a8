#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/views/dashboard/card_content.h"
#include "app/views/dashboard/counter_cards.h"
#include "app/views/dashboard/service_manage_view.h"
#include "app/widgets/core_options/config_item.h"
#include "app/widgets/scaffold/frame_parts.h"
#include "app/widgets/text/text.h"

#include "tests/support/descendants.h"
#include "tests/views/dashboard/dashboard_test_support.h"

#include <gtest/gtest.h>

namespace textsfollowlanguagetest {

using testsupport::descendantsOf;

// Every text the widgets below `root` show: painted text blocks, settings
// row titles and app bar titles.
QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    for (const TooltipText *text : descendantsOf<TooltipText>(root))
        texts.append(text->content().text);
    for (const RowText *text : descendantsOf<RowText>(root))
        texts.append(text->text());
    for (const frameparts::BarTitle *title : descendantsOf<frameparts::BarTitle>(root))
        texts.append(title->text());
    return texts;
}

class TextsFollowLanguage : public ::testing::Test
{
protected:
    TextsFollowLanguage() { (void)AppLocalizations::load(Locale(QStringLiteral("en"))); }
    ~TextsFollowLanguage() override { (void)AppLocalizations::load(Locale(QStringLiteral("en"))); }

    // What the application does on a new language: the catalogue is loaded,
    // the loaded locale published, and the window's look made in it.
    void switchTo(const Locale &locale)
    {
        (void)AppLocalizations::load(locale);
        const QLocale qt(locale.localeName());
        scene.container().notifier(loadedLocaleProvider).setValue(qt);
        scene.setLocale(qt);
        scene.settle();
    }

    ScreenScene scene{"dashboard"};
};

// A dashboard card (its title from the card, its value from its adapter), a
// sheet's header and a settings row, all built in English, read in each
// language after a switch at run time, and in English again after it.
TEST_F(TextsFollowLanguage, BuiltCardSheetHeaderAndSettingsRowShowTheNewLanguage)
{
    auto *card = dashboardtest::mountBoundCard<IntranetIP>(scene, 4, 1120, intranetIpCard);
    scene.container().notifier(localIpProvider).setValue(QString());
    auto *sheet = makeScreen<ServiceManageView>(&scene.window());
    sheet->setGeometry(0, 200, 400, 500);
    sheet->show();
    auto *row = new ConfigToggleItem({.title = [](const AppLocalizations &t) { return t.allowLan(); },
                                      .subtitle = [](const AppLocalizations &t) { return t.tunDesc(); }},
                                     &scene.window());
    row->setValue(true);
    row->setGeometry(0, 700, 400, 80);
    row->show();
    scene.settle();

    const auto expected = [] {
        const AppLocalizations &t = currentAppLocalizations();
        return std::vector<std::pair<const char *, QString>>{
            {"card title", t.intranetIP()}, {"card value", t.noNetwork()}, {"sheet header", t.serviceManage()},
            {"row title", t.allowLan()},    {"row subtitle", t.tunDesc()},
        };
    };
    const auto english = expected();
    const auto expectShown = [&](const char *language) {
        const std::pair<const QWidget *, QStringList> shown[] = {
            {card, shownTexts(card)}, {sheet, shownTexts(sheet)}, {row, shownTexts(row)}};
        const auto now = expected();
        for (size_t i = 0; i < now.size(); ++i) {
            const auto &[what, text] = now[i];
            const QStringList &in = shown[i < 2 ? 0 : i < 3 ? 1 : 2].second;
            EXPECT_TRUE(in.contains(text)) << language << ": " << what << " " << text.toStdString() << " not in "
                                           << in.join(" | ").toStdString();
            if (std::string_view(language) != "en")
                EXPECT_FALSE(in.contains(english[i].second)) << language << ": " << what << " still in English";
        }
    };
    expectShown("en");
    for (const Locale &locale : {Locale(QStringLiteral("ja")), Locale(QStringLiteral("ru")),
                                 Locale(QStringLiteral("zh"), QStringLiteral("CN")), Locale(QStringLiteral("en"))}) {
        switchTo(locale);
        expectShown(locale.localeName().toUtf8().constData());
    }
}

// A new look in the same language (a brightness switch) reads no text again:
// a text the widget was handed since its build stays.
TEST_F(TextsFollowLanguage, ANewLookInTheSameLanguageKeepsTheTextsAsSet)
{
    auto *card = dashboardtest::mountBoundCard<IntranetIP>(scene, 4, 1120, intranetIpCard);
    card->frame()->setTitle(QStringLiteral("Own title"));
    scene.setBrightness(colour::Brightness::dark);
    scene.settle();
    EXPECT_TRUE(shownTexts(card).contains(QStringLiteral("Own title")));
    switchTo(Locale(QStringLiteral("ja")));
    EXPECT_TRUE(shownTexts(card).contains(currentAppLocalizations().intranetIP()));
}

} // namespace textsfollowlanguagetest
