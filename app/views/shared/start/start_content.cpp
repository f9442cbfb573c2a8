/*
 * Reads everything through the caller's Ref with watch, so whatever rebuilds on that Ref follows
 * all four values; the profile list is narrowed to whether it is empty.
 */
#include "app/views/shared/start/start_content.h"

#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/state/run_state.h"

StartButtonContent startButtonContent(cells::Ref &ref)
{
    return StartButtonContent{
        .hasProfile =
            ref.watch(profilesProvider.select([](const QList<Profile> &profiles) { return !profiles.isEmpty(); })),
        .started = ref.watch(isStartProvider),
        .suspend = ref.watch(suspendProvider),
        .runTime = ref.watch(runTimeProvider),
    };
}
