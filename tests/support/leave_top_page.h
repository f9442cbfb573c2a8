#pragma once

// Two ways a test leaves the page on top of the navigator that stands in for
// the main window's: by navigation (a page pushed over it, then both popped
// at once), or the program's end (the root scope and the navigator go with
// the page still open).
//
//   testsupport::leaveTopPage(testsupport::Leave::programEnd, navigator, root, [&] { settle(); });

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace testsupport {

enum class Leave { poppedWithAPageOverIt, programEnd };

inline void leaveTopPage(Leave how, QPointer<ui::Navigator> &navigator, std::unique_ptr<ui::RootNavigatorScope> &root,
                         const std::function<void()> &settle)
{
    if (how == Leave::programEnd) {
        root.reset();
        delete navigator.data();
        return;
    }
    navigator->pushRoute(std::make_unique<ui::PageRoute>(new QWidget));
    settle();
    navigator->popUntil([](const ui::Route &route) { return route.isFirst(); });
}

} // namespace testsupport
