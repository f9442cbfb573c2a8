/*
 * Decodes events from the core and builds the application's own crash event.
 */
#include "app/models/core_event.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(CoreEvent);

REC_JSON_WRITERS(CoreEvent)

CoreEvent CoreEvent::fromJson(const Json &json)
{
    return rec::readJson<CoreEvent>(json);
}

CoreEvent CoreEvent::crash(const std::optional<QString> &cause)
{
    // The null test comes first, so an absent cause is never dereferenced.
    return CoreEvent{.type = CoreEventType::crash,
                     .data = rec::toJsonText(cause && !cause->isEmpty() ? *cause : QStringLiteral("core done"))};
}
