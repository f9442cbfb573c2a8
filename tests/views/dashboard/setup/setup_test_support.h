#pragma once

// What the setup cards' tests share: the two window widths whose grids
// differ (1200 px: the wide grid at its 1120 px limit; 400 px: the compact
// one), a setup action that records the modes it is asked for, and frames
// grabbed as they are, without settling.

#include "app/providers/action/setup_action.h"
#include "app/providers/settings_cells.h"

#include "tests/support/golden_check.h"
#include "tests/support/screen_scene.h"
#include "tests/views/dashboard/dashboard_test_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace setuptest {

struct Width
{
    const char *name;
    double grid;
};
// The grid widths of a 1200 px and a 400 px window (16 of padding each side).
inline constexpr Width kWidths[] = {{"wide", 1120}, {"narrow", 368}};

class RecordingSetupAction final : public SetupAction
{
public:
    explicit RecordingSetupAction(cells::ProviderContainer &container)
        : SetupAction(container)
        , _container(container)
    {
    }
    // Records the mode and sets it, as the action does, without the core.
    void changeMode(Mode mode) override
    {
        modes.append(mode);
        _container.notifier(patchClashConfigProvider).update([mode](const PatchClashConfig &config) {
            return config.copyWith([mode](PatchClashConfig &c) { c.mode = mode; });
        });
    }
    QList<Mode> modes;

private:
    cells::ProviderContainer &_container;
};

inline cells::Override recordingSetup(std::shared_ptr<RecordingSetupAction> &into)
{
    return setupActionProvider.overrideWith([&into](cells::Ref &ref) -> std::shared_ptr<SetupAction> {
        into = std::make_shared<RecordingSetupAction>(ref.container());
        return into;
    });
}

inline void setMode(cells::ProviderContainer &container, Mode mode)
{
    container.notifier(patchClashConfigProvider).update([mode](const PatchClashConfig &config) {
        return config.copyWith([mode](PatchClashConfig &c) { c.mode = mode; });
    });
}

// The window as it is now, compared with the golden `name`.
inline void expectFrame(ScreenScene &scene, const QString &name)
{
    QImage image = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    const GoldenCheck check = checkGolden(image, scene.filesOf(name));
    EXPECT_TRUE(check.passed) << check.message.toStdString();
}

} // namespace setuptest
