#pragma once

// Keys: of the timing helpers, the search queries, the loading and update
// markers, and of hot keys (their commands and modifiers).

#include "app/enum/enum_support.h"

#include <QList>

// Keys of the shared debounce and throttle helpers.
enum class FunctionTag {
    updateConfig,
    updateGroups,
    applyProfile,
    savePreferences,
    changeProxy,
    updateDelay,
    autoLaunch,
    logs,
    requests,
    dnsQueries,
    loadedProvider,
    suspend,
    coreErrorNotifier,
    dialerLoopNotifier
};

constexpr auto enumTable(FunctionTag)
{
    return EnumTable<FunctionTag, 14>{"FunctionTag",
                                      {{{FunctionTag::updateConfig, "updateConfig"},
                                        {FunctionTag::updateGroups, "updateGroups"},
                                        {FunctionTag::applyProfile, "applyProfile"},
                                        {FunctionTag::savePreferences, "savePreferences"},
                                        {FunctionTag::changeProxy, "changeProxy"},
                                        {FunctionTag::updateDelay, "updateDelay"},
                                        {FunctionTag::autoLaunch, "autoLaunch"},
                                        {FunctionTag::logs, "logs"},
                                        {FunctionTag::requests, "requests"},
                                        {FunctionTag::dnsQueries, "dnsQueries"},
                                        {FunctionTag::loadedProvider, "loadedProvider"},
                                        {FunctionTag::suspend, "suspend"},
                                        {FunctionTag::coreErrorNotifier, "coreErrorNotifier"},
                                        {FunctionTag::dialerLoopNotifier, "dialerLoopNotifier"}}}};
}

// Key of a search query.
enum class QueryTag { proxies };

constexpr auto enumTable(QueryTag)
{
    return EnumTable<QueryTag, 1>{"QueryTag", {{{QueryTag::proxies, "proxies"}}}};
}

// Keys of the loading markers.
enum class LoadingTag { profiles, scripts, ruleProviders, iconSets, backup_restore, proxies, checkUpdate };

constexpr auto enumTable(LoadingTag)
{
    return EnumTable<LoadingTag, 7>{"LoadingTag",
                                    {{{LoadingTag::profiles, "profiles"},
                                      {LoadingTag::scripts, "scripts"},
                                      {LoadingTag::ruleProviders, "ruleProviders"},
                                      {LoadingTag::iconSets, "iconSets"},
                                      {LoadingTag::backup_restore, "backup_restore"},
                                      {LoadingTag::proxies, "proxies"},
                                      {LoadingTag::checkUpdate, "checkUpdate"}}}};
}

// Scope of an update marker.
enum class UpdatingScope { core, local };

constexpr auto enumTable(UpdatingScope)
{
    return EnumTable<UpdatingScope, 2>{"UpdatingScope",
                                       {{{UpdatingScope::core, "core"}, {UpdatingScope::local, "local"}}}};
}

// Command bound to a hot key; a hot key's id is its action's index.
enum class HotAction {
    start,
    view,
    mode,
    proxy,
    tun,
    ruleMode,
    globalMode,
    directMode,
    delayTest,
    updateProfiles,
    copyEnv,
    exit
};

constexpr auto enumTable(HotAction)
{
    return EnumTable<HotAction, 12>{"HotAction",
                                    {{{HotAction::start, "start"},
                                      {HotAction::view, "view"},
                                      {HotAction::mode, "mode"},
                                      {HotAction::proxy, "proxy"},
                                      {HotAction::tun, "tun"},
                                      {HotAction::ruleMode, "ruleMode"},
                                      {HotAction::globalMode, "globalMode"},
                                      {HotAction::directMode, "directMode"},
                                      {HotAction::delayTest, "delayTest"},
                                      {HotAction::updateProfiles, "updateProfiles"},
                                      {HotAction::copyEnv, "copyEnv"},
                                      {HotAction::exit, "exit"}}}};
}

// Physical keys are USB HID usage codes: the usage page in the upper 16
// bits, the usage in the lower 16.
[[nodiscard]] constexpr quint32 hidUsage(quint16 page, quint16 usage)
{
    return (quint32(page) << 16) | usage;
}

namespace PhysicalKey {

inline constexpr quint32 keyA = hidUsage(0x07, 0x04);
inline constexpr quint32 capsLock = hidUsage(0x07, 0x39);
inline constexpr quint32 controlLeft = hidUsage(0x07, 0xE0);
inline constexpr quint32 shiftLeft = hidUsage(0x07, 0xE1);
inline constexpr quint32 altLeft = hidUsage(0x07, 0xE2);
inline constexpr quint32 metaLeft = hidUsage(0x07, 0xE3);
inline constexpr quint32 controlRight = hidUsage(0x07, 0xE4);
inline constexpr quint32 shiftRight = hidUsage(0x07, 0xE5);
inline constexpr quint32 altRight = hidUsage(0x07, 0xE6);
inline constexpr quint32 metaRight = hidUsage(0x07, 0xE7);
// The keyboard page has no Fn usage; keyboards report it on the vendor
// top-case page 0xFF, usage 0x03.
inline constexpr quint32 fn = hidUsage(0xFF, 0x03);

} // namespace PhysicalKey

// Modifier of a hot key.
enum class KeyboardModifier { alt, capsLock, control, fn, meta, shift };

constexpr auto enumTable(KeyboardModifier)
{
    return EnumTable<KeyboardModifier, 6>{"KeyboardModifier",
                                          {{{KeyboardModifier::alt, "alt"},
                                            {KeyboardModifier::capsLock, "capsLock"},
                                            {KeyboardModifier::control, "control"},
                                            {KeyboardModifier::fn, "fn"},
                                            {KeyboardModifier::meta, "meta"},
                                            {KeyboardModifier::shift, "shift"}}}};
}

// The physical keys that belong to the modifier (left and right where a
// keyboard has both).
[[nodiscard]] QList<quint32> physicalKeys(KeyboardModifier modifier);
// True when some modifier's physical keys hold `key`.
[[nodiscard]] bool isModifierKey(quint32 key);
