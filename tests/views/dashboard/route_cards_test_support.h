#pragma once

// The route cards over a recording core: calls are recorded per method and
// answered from what the test put up for that method (none: a null answer,
// which counts as a failed probe); while `hold` is set calls wait until
// `release()`.

#include "app/core/probes/service_probes.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_service.h"
#include "app/models/lookup_endpoints.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/ip_quality_cells.h"
#include "app/providers/settings_cells.h"

#include "platform/ui/scope/app_lifecycle.h"

#include "tests/support/await_task.h"
#include "tests/support/screen_scene.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QHash>
#include <QStringList>

#include <memory>

namespace routecardstest {

class Gate final : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

class RouteCore final : public CoreHandlerInterface, public CoreLifecycleControl
{
public:
    // Per call: the method, then its arguments as compact JSON.
    QList<std::pair<CoreMethod, Json>> sent;
    // Answers per method, taken in order; the last one stays.
    QHash<CoreMethod, QList<Json>> answers;
    bool hold = false;
    Gate gate;

    void release()
    {
        hold = false;
        emit gate.opened();
    }

    [[nodiscard]] QList<Json> argumentsOf(CoreMethod method) const
    {
        QList<Json> found;
        for (const auto &[m, arguments] : sent)
            if (m == method)
                found.append(arguments);
        return found;
    }
    // The services asked about, in order.
    [[nodiscard]] QStringList checkedServices() const
    {
        QStringList names;
        for (const Json &arguments : argumentsOf(CoreMethod::serviceCheck))
            for (const Json &name : arguments["names"])
                names.append(QString::fromStdString(name.get<std::string>()));
        return names;
    }

    QCoro::Task<JsonValue> invokeMethod(CoreMethod method, JsonValue arguments, std::optional<std::chrono::milliseconds>,
                                        CoreAnswerType) override
    {
        sent.append({method, arguments.get()});
        if (hold && method != CoreMethod::watchRoute)
            co_await qCoro(&gate, &Gate::opened);
        QList<Json> &queue = answers[method];
        if (queue.isEmpty())
            co_return JsonValue();
        const Json next = queue.size() > 1 ? queue.takeFirst() : queue.first();
        co_return JsonValue(next);
    }
    QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
    QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
    QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }
};

inline Json routeSnapshot()
{
    return Json::parse(R"({"core-epoch": 4, "picks-version": 9, "picks": {"G": "P"}})");
}

inline Json outboundAnswer(const QString &ip, const QString &country, const QString &chains = "[\"DIRECT\"]")
{
    return Json::parse(QStringLiteral(R"({"url": "%1", "body": "{\"ip\": \"%2\", \"country\": \"%3\"}",
                                          "chains": %4, "core-epoch": 4, "picks-version": 9})")
                           .arg(OutboundIpUrls{}.ipInfoIo, ip, country, chains)
                           .toStdString());
}

// A scene whose cells reach the core through `core`, connected and
// visible, the route followed.
class RouteScene
{
public:
    explicit RouteScene(QList<cells::Override> more = {})
        : core(std::make_shared<RouteCore>())
        , controller(core, core)
        , scene("dashboard", {.overrides = withCore(more)})
    {
        ui::AppLifecycle::instance().setState(Qt::ApplicationActive);
        core->answers[CoreMethod::watchRoute] = {routeSnapshot()};
        scene.container().notifier(initProvider).setValue(true);
        scene.container().notifier(coreStatusProvider).setValue(CoreStatus::connected);
    }
    ~RouteScene() { ui::AppLifecycle::instance().setState(std::nullopt); }

    void setProxied(bool proxied)
    {
        scene.container().notifier(runTimeProvider).setValue(proxied ? std::optional<qint64>(1) : std::nullopt);
        settle();
    }
    // Lets posted answers and microtasks run out, then frames.
    void settle()
    {
        EXPECT_TRUE(settlePosted());
        scene.settle();
    }
    // Changes the stored settings, then settles.
    void store(const std::function<void(AppSettingProps &)> &change)
    {
        scene.container().notifier(appSettingProvider).update([&](const AppSettingProps &settings) {
            AppSettingProps next = settings;
            change(next);
            return next;
        });
        settle();
    }

    std::shared_ptr<RouteCore> core;
    CoreController controller;
    ScreenScene scene;

private:
    QList<cells::Override> withCore(QList<cells::Override> more)
    {
        more.append(coreHandlerProvider.overrideWithValue(&controller));
        return more;
    }
};

} // namespace routecardstest

namespace routecardstest {

// The ids of every service but those kept.
inline QList<QString> idsExcept(const QList<QString> &kept)
{
    QList<QString> ids;
    for (ServiceTarget target : orderServiceTargets({}))
        if (!kept.contains(serviceTargetId(target)))
            ids.append(serviceTargetId(target));
    return ids;
}

// A reputation lookup that finds every address of one type.
template <IpType type>
QCoro::Task<IpQuality> everyAddressIs(cells::Ref &, const QString &address)
{
    co_return IpQuality{.ip = address, .type = type};
}

// One answer item of a service check.
struct ServiceAnswer
{
    QString name;
    QString status = "available";
    qint64 delay = 0;
    QStringList chains;
    QString region;
    qint64 checkedAt = 0;
};

// The core's answer to a check: every item given, for whichever service
// was asked.
inline Json serviceAnswers(const QList<ServiceAnswer> &items)
{
    Json list = Json::array();
    for (const ServiceAnswer &item : items) {
        Json chains = Json::array();
        for (const QString &chain : item.chains)
            chains.push_back(chain.toStdString());
        list.push_back({{"name", item.name.toStdString()},
                        {"status", item.status.toStdString()},
                        {"delay", item.delay},
                        {"chains", chains},
                        {"region", item.region.toStdString()},
                        {"checked-at", item.checkedAt},
                        {"core-epoch", 4},
                        {"picks-version", 9}});
    }
    return list;
}

} // namespace routecardstest

#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

namespace routecardstest {

// A page in a navigator of the scene, from which sheets open.
class SheetHost
{
public:
    SheetHost(RouteScene &s, QSize size)
        : _s(s)
    {
        navigator = s.scene.mount(new ui::Navigator, size);
        page = new QWidget(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        s.settle();
    }

    // The first widget of type T in the window (the kit's widgets carry no
    // meta-object of their own, so by dynamic_cast).
    template <class T>
    [[nodiscard]] T *find() const
    {
        for (QWidget *widget : _s.scene.window().findChildren<QWidget *>())
            if (auto *found = dynamic_cast<T *>(widget))
                return found;
        return nullptr;
    }

    ui::Navigator *navigator;
    QWidget *page;

private:
    RouteScene &_s;
};

} // namespace routecardstest

