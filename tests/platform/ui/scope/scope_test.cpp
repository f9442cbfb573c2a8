#include "platform/ui/scope/scopes.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace scopetest {

// A widget that reads one scope with a dependency and counts how often it
// is told to rebuild.
template <class Scope>
class ScopeReader : public QWidget
{
public:
    explicit ScopeReader(QWidget *parent)
        : QWidget(parent)
    {
    }

    auto read() { return Scope::of(this); }

    int rebuilds = 0;

protected:
    bool event(QEvent *event) override
    {
        if (ui::ScopeChangeEvent::is<Scope>(event))
            ++rebuilds;
        return QWidget::event(event);
    }
};

TEST(Scopes, ALookupFindsTheNearestScopeOfExactlyItsType)
{
    QWidget root;
    auto *outer = new QWidget(&root);
    auto *inner = new QWidget(outer);
    auto *reader = new ScopeReader<ui::BottomInsetScope>(inner);

    EXPECT_EQ(reader->read(), 0);
    new ui::BottomInsetScope(&root, 80);
    new ui::FloatingBarScope(inner, 12);
    EXPECT_EQ(reader->read(), 80);
    // The innermost wins and insets never add up.
    new ui::BottomInsetScope(outer, 24);
    EXPECT_EQ(reader->read(), 24);
    // A scope on the reader itself is for what lies below it.
    new ui::BottomInsetScope(reader, 99);
    EXPECT_EQ(reader->read(), 24);
    // The scope made last on a host wins.
    new ui::BottomInsetScope(outer, 30);
    EXPECT_EQ(reader->read(), 30);
}

TEST(Scopes, DefaultsWithoutAScope)
{
    QWidget root;
    auto *reader = new QWidget(&root);
    EXPECT_TRUE(ui::PageActivityScope::isActiveOf(reader));
    EXPECT_FALSE(ui::DockedPageScope::of(reader));
    EXPECT_EQ(ui::BottomInsetScope::of(reader), 0);
    EXPECT_EQ(ui::TopInsetScope::of(reader), std::nullopt);
    EXPECT_EQ(ui::FloatingBarScope::of(reader), std::nullopt);
    EXPECT_EQ(ui::SheetProvider::of(reader), nullptr);
    EXPECT_TRUE(ui::TickerModeScope::enabledOf(reader));
    EXPECT_EQ(ui::SafeAreaScope::of(reader), QMarginsF());
}

TEST(Scopes, AChangeRebuildsOnlyTheWidgetsThatAskedForIt)
{
    QWidget root;
    auto *scope = new ui::PageActivityScope(&root, true);
    auto *asker = new ScopeReader<ui::PageActivityScope>(&root);
    auto *bystander = new ScopeReader<ui::PageActivityScope>(&root);
    auto *otherAsker = new ScopeReader<ui::DockedPageScope>(&root);
    new ui::DockedPageScope(&root, false);
    EXPECT_TRUE(ui::PageActivityScope::isActiveOf(asker));
    EXPECT_FALSE(otherAsker->read());
    // Read without a dependency: never told.
    EXPECT_TRUE(ui::PageActivityScope::nearest(bystander)->value());

    scope->setValue(true);
    EXPECT_EQ(asker->rebuilds, 0);
    scope->setValue(false);
    EXPECT_EQ(asker->rebuilds, 1);
    EXPECT_EQ(bystander->rebuilds, 0);
    EXPECT_EQ(otherAsker->rebuilds, 0);
    EXPECT_FALSE(ui::PageActivityScope::isActiveOf(asker));

    // A dependant that has gone is dropped.
    delete asker;
    scope->setValue(true);
    EXPECT_EQ(scope->dependantCount(), 0);
}

TEST(Scopes, NotifyTests)
{
    QWidget root;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto *inset = new ui::BottomInsetScope(&root, nan);
    auto *reader = new ScopeReader<ui::BottomInsetScope>(&root);
    EXPECT_TRUE(std::isnan(reader->read()));
    inset->setValue(nan);
    inset->setValue(nan);
    // A NaN differs from everything, itself included.
    EXPECT_EQ(reader->rebuilds, 2);
    inset->setValue(4);
    inset->setValue(4);
    EXPECT_EQ(reader->rebuilds, 3);
}

TEST(Scopes, ASheetNotifiesWhenItsKindChangesNotForFreshHandlers)
{
    QWidget root;
    int pops = 0;
    auto *sheet = new ui::SheetProvider(&root, {ui::SheetType::bottomSheet, [&](const std::any &) { ++pops; }, {}});
    auto *reader = new ScopeReader<ui::SheetProvider>(&root);
    ASSERT_EQ(reader->read(), sheet);

    sheet->setValue({ui::SheetType::bottomSheet, [&](const std::any &) { pops += 10; }, [] {}});
    EXPECT_EQ(reader->rebuilds, 0);
    // The reader calls the handler it finds when it acts: the fresh one.
    reader->read()->value().popWithResult({});
    EXPECT_EQ(pops, 10);

    sheet->setValue({ui::SheetType::sideSheet, {}, {}});
    EXPECT_EQ(reader->rebuilds, 1);

    // A nested sheet keeps the kind and takes its own handlers.
    auto *nestedHost = new QWidget(&root);
    auto *nestedReader = new ScopeReader<ui::SheetProvider>(nestedHost);
    const ui::SheetProvider *nested = sheet->copyWith(nestedHost, {}, [] {});
    EXPECT_EQ(nestedReader->read(), nested);
    EXPECT_EQ(nested->type(), ui::SheetType::sideSheet);
    EXPECT_FALSE(nested->value().popWithResult);
    EXPECT_TRUE(nested->value().close);
}

TEST(Scopes, AScopeEndsWithItsHost)
{
    QWidget root;
    auto *host = new QWidget(&root);
    auto *reader = new QWidget(host);
    new ui::TopInsetScope(&root, 0);
    new ui::TopInsetScope(host, 5);
    EXPECT_EQ(ui::TopInsetScope::of(reader), 5);
    reader->setParent(&root);
    delete host;
    EXPECT_EQ(ui::TopInsetScope::of(reader), 0);
}

} // namespace scopetest
