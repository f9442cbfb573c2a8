#pragma once

// A route card's content area: it tells its card whenever it is sized, so
// the card places its pieces then.
//
//   _body = new RouteCardBody([this] { layOut(); });

#include "platform/ui/controls/view.h"

#include <QResizeEvent>

#include <functional>

class RouteCardBody final : public ui::View
{
public:
    explicit RouteCardBody(std::function<void()> resized)
        : _resized(std::move(resized))
    {
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        _resized();
    }

private:
    std::function<void()> _resized;
};
