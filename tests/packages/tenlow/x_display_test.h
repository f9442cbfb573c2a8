#pragma once

// The fixture of the global hot-key tests: a virtual X display (Xvfb) of the
// test's own, skipped where Xvfb or xdotool is missing. The body runs in a
// fresh process on that display, since the library keeps the display
// connection it first opened; only the parent owns the display.

#include "tests/packages/tenlow/helpers/virtual_x_display.h"
#include "tests/packages/tenlow/tenlow_test_support.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

namespace tenlowtest {

class XDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (inFreshProcess())
            return;
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        std::string why;
        const std::optional<std::string> name = _display.start(xvfb.toStdString(), why);
        ASSERT_TRUE(name) << why;
        _name = QString::fromStdString(*name);
    }

    void TearDown() override { _display.stop(); }

    // The environment of the fresh process: this display and no Wayland.
    [[nodiscard]] QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), _name);
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return environment;
    }

private:
    VirtualXDisplay _display;
    QString _name;
};

} // namespace tenlowtest
