/*
 * Holds the process-wide link stream, created on the first call.
 */
#include "platform/applink/link_stream.h"

namespace applink {

LinkStream &appLinkStream()
{
    static LinkStream stream;
    return stream;
}

} // namespace applink
