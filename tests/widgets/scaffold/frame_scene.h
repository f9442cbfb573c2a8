#pragma once

// A screen-fixture window holding a root navigator, and the pages the frame
// tests build: painted rows that start below the bar's room, a scrolling
// list of them and actions with counters.

#include "app/widgets/scaffold/icon_button_content.h"
#include "app/widgets/scaffold/actions.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/controls/view.h"
#include "tests/support/descendants.h"
#include "tests/support/screen_scene.h"

#include <QPainter>
#include <QStyle>

#include <memory>

namespace framescene {

using testsupport::descendantsOf;

template <class T>
T *firstOf(const QObject *root)
{
    return testsupport::descendantOf<T>(root);
}

// Rows of text from the content's top padding down, on the surface.
class Rows final : public ui::View
{
public:
    Rows(QWidget *parent, int count, QString label = QStringLiteral("Row"))
        : View(parent)
        , _count(count)
        , _label(std::move(label))
    {
        onScope<ui::FloatingBarScope>([this](double) { update(); }, 0.0);
        onScope<ui::TopInsetScope>([this](double) { update(); }, 0.0);
    }

    static constexpr int kRowHeight = 56;

    [[nodiscard]] int heightForWidth(int) const override { return int(top()) + _count * kRowHeight; }
    [[nodiscard]] QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    [[nodiscard]] double top() const { return ui::contentTopPadding(const_cast<Rows *>(this)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ui::Look &l = look();
        painter.fillRect(rect(), l.color(&colour::ColorScheme::surface));
        painter.setFont(l.textTheme().bodyLarge.font());
        const int top = int(this->top());
        for (int i = 0; i < _count; ++i) {
            const QRect row(16, top + i * kRowHeight, width() - 32, kRowHeight);
            painter.fillRect(row.adjusted(0, 4, 0, -4), l.color(&colour::ColorScheme::surfaceContainer));
            painter.setPen(l.color(&colour::ColorScheme::onSurface));
            painter.drawText(row.adjusted(16, 0, -16, 0),
                             int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter)),
                             QStringLiteral("%1 %2").arg(_label).arg(i + 1));
        }
    }

private:
    int _count;
    QString _label;
};

inline IconButtonData actionOf(const Glyph &glyph, const QString &tooltip, int *presses = nullptr)
{
    IconButtonData data;
    data.glyph = glyph;
    data.tooltip = tooltip;
    data.onPressed = Callback<void()>([presses] {
        if (presses) {
            ++*presses;
        }
    });
    return data;
}

// A route that lets the routes below show through.
class TransparentRoute final : public ui::PageRoute
{
public:
    using PageRoute::PageRoute;
    [[nodiscard]] bool opaque() const override { return false; }
};

// A root navigator filling the scene's window.
struct FrameScene
{
    explicit FrameScene(QSize size = {900, 640}, ScreenScene::Options options = {})
        : scene("scaffold", std::move(options))
        , navigator(scene.mount(new ui::Navigator, size))
    {
    }

    // Puts `page` on the navigator: the first page is added, later ones pushed.
    template <class W>
    W *show(W *page, std::unique_ptr<ui::Route> route = nullptr)
    {
        if (!route) {
            route = std::make_unique<ui::PageRoute>(page);
        }
        if (navigator->routes().empty()) {
            navigator->add(std::move(route));
        } else {
            navigator->pushRoute(std::move(route));
        }
        scene.settle();
        return page;
    }

    void settle() { scene.settle(); }

    ScreenScene scene;
    ui::Navigator *navigator;
};

} // namespace framescene
