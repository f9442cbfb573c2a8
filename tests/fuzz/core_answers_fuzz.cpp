// The frames of the core channel on any bytes: a frame reads as a call or a
// response or raises FormatException, a peeked id is the id the full read
// gives when the frame reads as a response, and the result of a response
// reads into each kind of answer record or is refused as no such record.

#include "app/core/desktop/core_wire.h"
#include "app/foundation/records/format_exception.h"
#include "app/foundation/records/record_json.h"
#include "app/models/core_results.h"
#include "app/models/tracker_info.h"
#include "app/models/traffic.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

namespace {

// A strict reader refuses what is not its record with DecodeError, as the
// core handler's callers expect.
template <typename T>
void readAs(const Json &json)
{
    try {
        (void)T::fromJson(json);
    } catch (const rec::DecodeError &) {
    } catch (const FormatException &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 256 * 1024)
        return -1;
    const QByteArray frame(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> peeked = corewire::peekResponseId(frame);
    CoreFrame read;
    try {
        read = corewire::readFrame(frame);
    } catch (const FormatException &) {
        return 0;
    }
    const auto *response = std::get_if<CoreMethodResponse>(&read);
    if (!response)
        return 0;
    if (peeked && response->id != peeked) {
        std::fprintf(stderr, "the peeked id is not the id of the response\n");
        std::abort();
    }
    const Json &result = response->result.get();
    readAs<ProxiesData>(result);
    readAs<ChangeProxyResult>(result);
    readAs<Delay>(result);
    readAs<RouteSnapshot>(result);
    readAs<ExternalProvider>(result);
    readAs<CoreMemoryStats>(result);
    readAs<OutboundIpResult>(result);
    readAs<Traffic>(result);
    if (result.is_object() && result.contains("connections") && result.at("connections").is_array()) {
        for (const Json &item : result.at("connections"))
            readAs<TrackerInfo>(item);
    }
    return 0;
}
