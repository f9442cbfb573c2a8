#include "app/models/app_state.h"

auto ViewSize::fields()
{
    using namespace rec;
    return std::tuple{field(&ViewSize::width, "width"), field(&ViewSize::height, "height")};
}

auto AppState::fields()
{
    using namespace rec;
    using A = AppState;
    return std::tuple{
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

auto NavigationItem::fields()
{
    using namespace rec;
    using N = NavigationItem;
    return std::tuple{
        field(&N::glyph, "glyph"), field(&N::label, "label"), field(&N::builder, "builder"),
        field(&N::keep, "keep"),   field(&N::modes, "modes"),
    };
}

auto Field::fields()
{
    using namespace rec;
    return std::tuple{
        field(&Field::label, "label"),
        field(&Field::value, "value"),
        field(&Field::validator, "validator"),
    };
}

auto UpdatingMessage::fields()
{
    using namespace rec;
    return std::tuple{field(&UpdatingMessage::label, "label"), field(&UpdatingMessage::message, "message")};
}

auto IconButtonData::fields()
{
    using namespace rec;
    using B = IconButtonData;
    return std::tuple{
        field(&B::glyph, "glyph"),         field(&B::onPressed, "onPressed"), field(&B::tooltip, "tooltip"),
        field(&B::isLoading, "isLoading"), field(&B::isSelected, "isSelected"),
    };
}

REC_INSTANTIATE(Package);
REC_INSTANTIATE(ViewSize);
REC_INSTANTIATE(SystemUiOverlayStyle);
REC_INSTANTIATE(AppState);
REC_INSTANTIATE(NavigationItem);
REC_INSTANTIATE(Field);
REC_INSTANTIATE(UpdatingMessage);
REC_INSTANTIATE(IconButtonData);
