#include "app/widgets/feedback/error_banner.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace errorbannertest {

// A reader meets the banner as an alert only while it has a text: an empty
// one, of no height above every form, is no alert without a name.
TEST(ErrorBanner, IsAnAlertOnlyWhileItHasAText)
{
    ScreenScene scene("widgets");
    auto *page = new kittest::Surface;
    auto *banner = new ErrorBanner(page);
    banner->setGeometry(0, 0, 300, 60);
    scene.mount(page, QSize(300, 80));
    const auto read = [&] {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(banner);
        return std::pair{read ? read->role() : QAccessible::NoRole, read ? read->text(QAccessible::Name) : QString()};
    };
    EXPECT_NE(read().first, QAccessible::AlertMessage);

    banner->setText(QStringLiteral("The name is empty"), false);
    EXPECT_EQ(read(), (std::pair{QAccessible::AlertMessage, QStringLiteral("The name is empty")}));

    banner->setText(std::nullopt, false);
    EXPECT_NE(read().first, QAccessible::AlertMessage);
    EXPECT_TRUE(read().second.isEmpty());
}

} // namespace errorbannertest
