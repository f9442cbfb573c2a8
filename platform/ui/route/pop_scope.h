#pragma once

// What a back request does on a page: its back layers take it first, then
// its pop guard, and only then is the route popped.
//
// - CommonPopScope, the pop guard: with a handler, a back request does not
//   pop the page by itself; the handler is asked and the page is popped
//   only when it answers yes, then `afterPop` runs. Without a handler the
//   guard never refuses. While the route holds local back entries the
//   request goes through to them and the handler is not asked.
// - BackLayerScope, the back layer: while its page is the active page it
//   holds a local back entry on the page's route, so that the first back
//   request closes the layer (an open search field, an edit mode). When the
//   page stops being the active page, the layer closes itself after the
//   frame.
//
// Both attach to a host widget inside the page and end with it.

#include "platform/ui/route/route.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace ui {

class CommonPopScope final : public QObject, public PopEntry
{
public:
    // Answers, now or later, whether the page may leave.
    using PopHandler = std::function<QCoro::Task<bool>(QWidget *context)>;
    using AfterPop = std::function<QCoro::Task<>()>;

    explicit CommonPopScope(QWidget *host, PopHandler onPop = {}, AfterPop afterPop = {});
    ~CommonPopScope() override;

    [[nodiscard]] bool canPop() const override;
    void onPopInvoked(bool didPop, const std::any &result) override;

    // The route the guard is registered on, or null.
    [[nodiscard]] Route *route() const { return _route; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();

    QWidget *_host;
    PopHandler _onPop;
    AfterPop _afterPop;
    QPointer<Route> _route;
};

class BackLayerScope final : public QObject
{
public:
    BackLayerScope(QWidget *host, std::function<void()> onClose);
    // Removes the entry without closing the layer.
    ~BackLayerScope() override;

    [[nodiscard]] bool hasEntry() const { return _entry != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dependenciesChanged();
    void detach();
    void handleRemove();

    QWidget *_host;
    std::function<void()> _onClose;
    QPointer<Route> _route;
    std::shared_ptr<LocalBackEntry> _entry;
    bool _removing = false;
    bool _active = true;
    int _generation = 0;
};

} // namespace ui
