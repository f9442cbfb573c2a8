/*
 * Lists the installed font families through a private fontconfig configuration and, separately,
 * loads the default configuration on a background thread. The atomic defaultConfiguration goes
 * from notStarted to running to done and links that thread to those waiting for it. A wait blocks
 * only in the running state, so the loading has to be started before the wait for it to have an
 * effect.
 */
#include "platform/fonts/fontconfig_families.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace fonts {
namespace {

// These deleters let unique_ptr release the fontconfig objects on every way out, the throws
// included.
struct ConfigRelease
{
    void operator()(FcConfig *config) const { FcConfigDestroy(config); }
};
struct PatternRelease
{
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetRelease
{
    void operator()(FcObjectSet *set) const { FcObjectSetDestroy(set); }
};
struct FontSetRelease
{
    void operator()(FcFontSet *set) const { FcFontSetDestroy(set); }
};

// Whether the default configuration is loading ahead, and when it is done.
enum class Loading { notStarted, running, done };
std::atomic<Loading> defaultConfiguration{Loading::notStarted};

} // namespace

QStringList fontconfigFamilyNames()
{
    const std::unique_ptr<FcConfig, ConfigRelease> config(FcInitLoadConfigAndFonts());
    if (!config)
        throw std::runtime_error("fontconfig could not load its configuration");
    const std::unique_ptr<FcPattern, PatternRelease> all(FcPatternCreate());
    const std::unique_ptr<FcObjectSet, ObjectSetRelease> properties(FcObjectSetBuild(FC_FAMILY, nullptr));
    if (!all || !properties)
        throw std::runtime_error("fontconfig is out of memory");
    const std::unique_ptr<FcFontSet, FontSetRelease> found(FcFontList(config.get(), all.get(), properties.get()));
    if (!found)
        throw std::runtime_error("fontconfig could not list the fonts");

    QStringList names;
    names.reserve(found->nfont);
    for (int i = 0; i < found->nfont; ++i) {
        FcChar8 *family = nullptr;
        // The string belongs to the pattern, so it is copied into a QString before the set is
        // released. A font without a family name is skipped.
        if (FcPatternGetString(found->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
            names.append(QString::fromUtf8(reinterpret_cast<const char *>(family)));
    }
    return names;
}

void loadDefaultConfigurationAhead()
{
    // Nothing waits for it but the program's end, which joins it: the thread
    // never runs on while the process goes.
    static std::jthread loading = [] {
        // Set before the thread exists: otherwise a caller that waits right after starting the
        // load could still see notStarted and go on too early.
        defaultConfiguration.store(Loading::running);
        return std::jthread([] {
            (void)FcInit();
            // Stored whether or not FcInit succeeded, or the waiting threads would never wake. It
            // comes before the notification because a woken thread looks at the value again.
            defaultConfiguration.store(Loading::done);
            defaultConfiguration.notify_all();
        });
    }();
}

void waitForDefaultConfiguration()
{
    for (Loading now = defaultConfiguration.load(); now == Loading::running; now = defaultConfiguration.load())
        defaultConfiguration.wait(now);
}

} // namespace fonts
