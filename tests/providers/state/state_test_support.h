#pragma once

// Makers of groups, proxies and profiles for the derived-state tests, and a
// container whose profile list is a plain value (never the database).

#include "app/models/group.h"
#include "app/models/profile.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace statetest {

inline Proxy member(const QString &name, const QString &type = QStringLiteral("Shadowsocks"),
                    std::optional<QString> now = std::nullopt)
{
    return Proxy{.name = name, .type = type, .now = std::move(now)};
}

inline QList<Proxy> members(const QStringList &names)
{
    QList<Proxy> out;
    for (const QString &name : names)
        out.append(member(name));
    return out;
}

struct GroupSpec
{
    GroupType type = GroupType::Selector;
    std::optional<QString> now;
    std::optional<bool> hidden = false;
    std::optional<QString> testUrl;
};

inline Group group(const QString &name, QList<Proxy> all, GroupSpec shape = {})
{
    return Group{.type = shape.type,
                 .all = std::move(all),
                 .now = std::move(shape.now),
                 .hidden = shape.hidden,
                 .testUrl = std::move(shape.testUrl),
                 .name = name};
}

inline Profile profile(qint64 id, ProfileType type = ProfileType::file, const QString &label = QStringLiteral("p"))
{
    return Profile{.id = id, .type = type, .label = label, .autoUpdateDuration = Profile::defaultAutoUpdateDuration};
}

inline QStringList groupNames(const QList<Group> &groups)
{
    QStringList out;
    for (const Group &g : groups)
        out.append(g.name);
    return out;
}

// Each group as "name: member member ...".
inline QStringList layout(const QList<Group> &groups)
{
    QStringList out;
    for (const Group &g : groups) {
        QStringList names;
        for (const Proxy &p : g.all)
            names.append(p.name);
        out.append(g.name + QStringLiteral(": ") + names.join(u' '));
    }
    return out;
}

// Replaces a settings section by a changed copy.
template <class P, class F>
void changeSection(cells::ProviderContainer &container, const P &section, F &&change)
{
    auto &cell = container.notifier(section);
    cell.setValue(cell.value().copyWith(std::forward<F>(change)));
}

// Holds the settings sections as the app-state manager does, so a section
// changed by a test is not dropped (and reset) on the next turn of the loop.
[[nodiscard]] inline cells::Subscription holdSettings(cells::ProviderContainer &container)
{
    return container.listen(configProvider, [](const Config &) {});
}

// Cells over a profile list held as a value; every other cell starts from
// its own build.
class StateCellsTest : public ::testing::Test
{
protected:
    cells::ProviderContainer &cells(QList<cells::Override> overrides = {})
    {
        if (!_cells) {
            overrides.append(profilesProvider.overrideWithValue(startProfiles));
            _cells = std::make_unique<cells::ProviderContainer>(overrides);
            _settings = holdSettings(*_cells);
        }
        return *_cells;
    }

    void setProfiles(const QList<Profile> &profiles) { cells().notifier(profilesProvider).setValue(profiles); }
    void setCurrent(std::optional<qint64> id) { cells().notifier(currentProfileIdProvider).setValue(id); }
    void setGroups(const QList<Group> &groups) { cells().notifier(groupsProvider).setValue(groups); }
    template <class F>
    void changeGeneral(F &&change)
    {
        changeSection(cells(), patchClashConfigProvider, std::forward<F>(change));
    }
    template <class F>
    void changeStyle(F &&change)
    {
        changeSection(cells(), proxiesStyleSettingProvider, std::forward<F>(change));
    }

    QList<Profile> startProfiles;

private:
    std::unique_ptr<cells::ProviderContainer> _cells;
    cells::Subscription _settings;
};

} // namespace statetest
