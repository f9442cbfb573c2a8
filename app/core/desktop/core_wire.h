#pragma once

// The messages of the core channel. One frame is the UTF-8 bytes of one
// compact JSON object: a request of the app ("id", "method", "arguments" in
// that order), a call of the core (it has "method") or a response (it has
// not).

#include "app/core/core_method.h"
#include "app/foundation/records/json_value.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

// A request of the app, or a call of the core.
struct CoreMethodCall
{
    std::optional<QString> id;
    CoreMethod method = CoreMethod::message;
    // JSON null when the method takes none.
    JsonValue arguments;

    friend bool operator==(const CoreMethodCall &, const CoreMethodCall &) = default;
};

// The core's answer to the request with the same id.
struct CoreMethodResponse
{
    // Absent: the response answers nothing.
    std::optional<QString> id;
    JsonValue result;
    std::optional<CoreMethodError> error;

    friend bool operator==(const CoreMethodResponse &, const CoreMethodResponse &) = default;
};

using CoreFrame = std::variant<CoreMethodCall, CoreMethodResponse>;

namespace corewire {

// The frame of a request: compact JSON, strict UTF-8. Raises
// FormatException when the arguments hold text that is not valid UTF-8.
[[nodiscard]] QByteArray encodeCall(const CoreMethodCall &call);

// Reads one frame. Raises FormatException for bytes that are not strict
// UTF-8, not JSON, not an object, or an object of neither shape. The
// failure's text never quotes the frame's content, not even the name of an
// unknown method.
[[nodiscard]] CoreFrame readFrame(const QByteArray &frame);

// The id of a response frame read from its first bytes alone, without
// parsing it: the frame must begin `{"id":"<digits>","result":` or
// `{"id":"<digits>","error":`, as the core writes its answers. None for any
// other frame. A frame that begins so but reads otherwise in full (a later
// "method" or a repeated "id") is still a frame of that other kind.
[[nodiscard]] std::optional<QString> peekResponseId(const QByteArray &frame);

} // namespace corewire
