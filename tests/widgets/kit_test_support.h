#pragma once

// Small pieces the tests of the kit's buttons, cards and chips share.

#include "app/models/glyph.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace kittest {

// A plain round glyph for buttons whose icon does not matter.
inline const Glyph &dotGlyph()
{
    static const Glyph glyph({GlyphCircle{.cx = 12, .cy = 12, .radius = 6}});
    return glyph;
}

// Makes the window active, so that focus and Tab behave as on a desktop.
inline void activate(QWidget &window)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

} // namespace kittest
