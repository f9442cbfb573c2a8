/*
 * Connects the stream template to the bridge and the log, and sorts envelopes that carry no item
 * into errors and the plain end.
 */
#include "packages/tenlow/tenlow_stream.h"

#include "app/foundation/text/common_print.h"
#include "packages/tenlow/tenlow_bridge.h"

namespace tenlow::stream_detail {

// Does nothing without a bridge, so a core can be destroyed at such a time.
void closePort(qint64 port)
{
    if (Bridge *bridge = Bridge::stored())
        bridge->closePort(port);
}

void queue(std::function<void()> work)
{
    Bridge::current().queue(std::move(work));
}

void reportListenerFailure(std::exception_ptr error)
{
    commonPrint().log(QStringLiteral("a listener of a native library stream failed: ") + compactError(error),
                      LogLevel::warning);
}

// Failures are thrown and caught here so that they come back as values. The single byte 2 gives
// null; 2 followed by three more bytes gives a TenlowWireError.
std::exception_ptr envelopeError(QByteArrayView envelope)
{
    try {
        if (envelope.isEmpty())
            throw TenlowWireError(QStringLiteral("the native library posted an empty message"));
        if (envelope.at(0) == 2) {
            if (envelope.size() != 1)
                throw TenlowWireError(QStringLiteral("the end of a stream carries %1 bytes").arg(envelope.size() - 1));
            return nullptr;
        }
        WireReader reader(envelope);
        reader.readU8();
        throwFailure(envelope, reader, FailureValue::text);
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace tenlow::stream_detail
