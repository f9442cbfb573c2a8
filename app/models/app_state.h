#pragma once

// The application's state at start, which seeds one state cell per field,
// and the small in-memory records the screens pass around. None has a JSON
// form.

#include "app/foundation/base/fixed_list.h"
#include "app/enum/core_enums.h"
#include "app/enum/ui_enums.h"
#include "app/foundation/records/callback.h"
#include "app/models/core_results.h"
#include "app/models/delay_state.h"
#include "app/models/glyph_record.h"
#include "app/models/group.h"
#include "app/models/log.h"
#include "app/models/tracker_info.h"
#include "app/models/traffic.h"

#include <optional>

class QWidget;

// An installed application package. Nothing in this system lists them.
struct Package : Record<Package>
{
    static auto fields() { return rec::FieldList{}; }
    static constexpr std::string_view typeName = "Package";
};
REC_EXTERN(Package);

struct ViewSize : Record<ViewSize>
{
    double width = 0;
    double height = 0;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&ViewSize::width, "width"), field(&ViewSize::height, "height")};
    }
    static constexpr std::string_view typeName = "ViewSize";
};
REC_EXTERN(ViewSize);

// The window toolkit's style of the system overlays. The desktop window sets
// none, so the only value is the empty style.
struct SystemUiOverlayStyle : Record<SystemUiOverlayStyle>
{
    static auto fields() { return rec::FieldList{}; }
    static constexpr std::string_view typeName = "SystemUiOverlayStyle";
};
REC_EXTERN(SystemUiOverlayStyle);

struct AppState : Record<AppState>
{
    static constexpr qsizetype maxRequests = 2000;
    static constexpr qsizetype maxLogs = 5000;
    static constexpr qsizetype maxTraffics = 30;

    bool isInit = false;
    PageLabel pageLabel = PageLabel::dashboard;
    QList<Package> packages;
    qint64 sortNum = 0;
    ViewSize viewSize;
    double sideWidth = 0;
    DelayMap delayMap;
    QList<Group> groups;
    Brightness brightness = Brightness::light;
    std::optional<qint64> runTime;
    QList<ExternalProvider> providers;
    std::optional<QString> localIp;
    // Shared with the cells they seed.
    FixedList<TrackerInfoPtr> requests{maxRequests};
    // The major version of the operating system, not the application's.
    qint64 version = 0;
    FixedList<LogPtr> logs{maxLogs};
    FixedList<Traffic> traffics{maxTraffics};
    Traffic totalTraffic;
    TunAuthorizationState authorizedTunEnable = TunAuthorizationState::none;
    SystemUiOverlayStyle systemUiOverlayStyle;
    CoreStatus coreStatus = CoreStatus::connecting;

    static auto fields()
    {
        using namespace rec;
        using A = AppState;
        return rec::FieldList{
            field(&A::isInit, "isInit"),
            field(&A::pageLabel, "pageLabel"),
            field(&A::packages, "packages"),
            field(&A::sortNum, "sortNum"),
            field(&A::viewSize, "viewSize"),
            field(&A::sideWidth, "sideWidth"),
            field(&A::delayMap, "delayMap"),
            field(&A::groups, "groups"),
            field(&A::brightness, "brightness"),
            field(&A::runTime, "runTime"),
            field(&A::providers, "providers"),
            field(&A::localIp, "localIp"),
            field(&A::requests, "requests"),
            field(&A::version, "version"),
            field(&A::logs, "logs"),
            field(&A::traffics, "traffics"),
            field(&A::totalTraffic, "totalTraffic"),
            field(&A::authorizedTunEnable, "authorizedTunEnable"),
            field(&A::systemUiOverlayStyle, "systemUiOverlayStyle"),
            field(&A::coreStatus, "coreStatus"),
        };
    }
    static constexpr std::string_view typeName = "AppState";
};
REC_EXTERN(AppState);

// Makes a page's content under the given parent when the page is shown.
using PageBuilder = Callback<QWidget *(QWidget *parent)>;

// One entry of the page table.
struct NavigationItem : Record<NavigationItem>
{
    Glyph glyph;
    PageLabel label = PageLabel::dashboard;
    PageBuilder builder;
    // The page stays alive while another page is shown.
    bool keep = true;
    // The navigation surfaces that show the entry; empty shows it nowhere.
    QList<NavigationItemMode> modes;
    // The page's identity in the home page's strip when it differs from its
    // label's (the simple home, which carries the dashboard's label); empty:
    // the label's.
    QString key;

    static auto fields()
    {
        using namespace rec;
        using N = NavigationItem;
        return rec::FieldList{
            field(&N::glyph, "glyph"), field(&N::label, "label"), field(&N::builder, "builder"),
            field(&N::keep, "keep"),   field(&N::modes, "modes"), field(&N::key, "key"),
        };
    }
    static constexpr std::string_view typeName = "NavigationItem";
};
REC_EXTERN(NavigationItem);

// The failure of one item of a batch update.
struct UpdatingMessage : Record<UpdatingMessage>
{
    QString label;
    QString message;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&UpdatingMessage::label, "label"), field(&UpdatingMessage::message, "message")};
    }
    static constexpr std::string_view typeName = "UpdatingMessage";
};
REC_EXTERN(UpdatingMessage);
