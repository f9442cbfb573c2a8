/*
 * Fixes the JSON frames exchanged with the core, byte for byte on the way out and by shape on the
 * way in. encodeCall writes a call, readFrame returns a variant holding a call or a response, and
 * peekResponseId picks out a response's id when the frame opens in the expected way. Read failures
 * are compared through wireFailure, which turns them into text. Many bad frames carry the word
 * secret, so that a message quoting its input would show.
 */
#include "app/core/desktop/core_wire.h"
#include "app/foundation/records/format_exception.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// A failure of another type gets a prefix, so it cannot pass for the format failure a test
// expects. A frame that reads well gives "no failure", which shows up as a mismatch too.
QString wireFailure(const QByteArray &frame)
{
    try {
        (void)corewire::readFrame(frame);
        return QStringLiteral("no failure");
    } catch (const FormatException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("another failure: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

TEST(CoreWire, RequestsAreCompactJsonWithKeysInOrder)
{
    // An absent id leaves its key out, while absent arguments are written as null. Argument keys
    // keep the order they were given: sorted, test-url would come before timeout. Non-ASCII text
    // goes out as raw UTF-8, so é is the two bytes C3 A9, and 0x7f stays unescaped although 0x01
    // does not.
    const struct
    {
        CoreMethodCall call;
        const char *frame;
    } cases[] = {
        {{.id = QStringLiteral("7"), .method = CoreMethod::getIsInit}, R"({"id":"7","method":"getIsInit","arguments":null})"},
        {{.id = QStringLiteral("2"), .method = CoreMethod::getTraffic, .arguments = Json(false)},
         R"({"id":"2","method":"getTraffic","arguments":false})"},
        {{.id = QStringLiteral("3"), .method = CoreMethod::asyncTestDelay,
          .arguments = Json::parse(R"({"proxy-name":"é","timeout":8000,"test-url":"u"})")},
         "{\"id\":\"3\",\"method\":\"asyncTestDelay\",\"arguments\":{\"proxy-name\":\"\xC3\xA9\",\"timeout\":8000,"
         "\"test-url\":\"u\"}}"},
        {{.method = CoreMethod::message, .arguments = Json::array()}, R"({"method":"message","arguments":[]})"},
        // An id with a quote, a backslash and control characters is escaped
        // as the JSON writer escapes it.
        {{.id = QStringLiteral("a\"b\\c\n\x01\x7fé"), .method = CoreMethod::getIsInit},
         "{\"id\":\"a\\\"b\\\\c\\n\\u0001\x7f\xC3\xA9\",\"method\":\"getIsInit\",\"arguments\":null}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(corewire::encodeCall(c.call), QByteArray(c.frame));

    // Text that is not UTF-8 is refused, not replaced, with a text that
    // quotes none of it.
    Json bad = Json::object();
    // The byte FF occurs in no valid UTF-8 text. The exact match on the message below shows that
    // neither the key nor the value gets into it.
    bad["password"] = std::string("secret\xFF");
    try {
        (void)corewire::encodeCall({.id = QStringLiteral("1"), .method = CoreMethod::getConfig, .arguments = bad});
        ADD_FAILURE() << "encoded";
    } catch (const FormatException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Core request holds text that is not UTF-8"));
    }
}

TEST(CoreWire, ResponsesAndCallsAreReadByTheirShape)
{
    // std::get throws if the frame was read as a call, so each use also checks the shape.
    const auto response = [](const char *frame) { return std::get<CoreMethodResponse>(corewire::readFrame(frame)); };
    EXPECT_EQ(response(R"({"id":"4","result":{"a":1},"error":null})"),
              (CoreMethodResponse{.id = QStringLiteral("4"), .result = Json::parse(R"({"a":1})")}));
    // An error that is not an object counts as success; a missing result is null.
    EXPECT_EQ(response(R"({"id":"4","error":"oops"})"), (CoreMethodResponse{.id = QStringLiteral("4")}));
    // A null id reads the same as an absent one.
    EXPECT_EQ(response(R"({"id":null,"result":1,"error":5})"), (CoreMethodResponse{.result = Json(1)}));
    EXPECT_EQ(response(R"({"id":"9","error":{"code":"E1","message":"bad","details":7}})"),
              (CoreMethodResponse{.id = QStringLiteral("9"),
                                  .error = CoreMethodError{QStringLiteral("E1"), QStringLiteral("bad"), Json(7)}}));

    // The answers the core writes most, with a plain result, read as any
    // other; their near misses are read, or refused, in full.
    const struct
    {
        const char *frame;
        Json result;
    } plain[] = {
        {R"({"id":"5","result":null,"error":null})", Json()},
        {R"({"id":"5","result":true,"error":null})", Json(true)},
        {R"({"id":"5","result":false,"error":null})", Json(false)},
        {R"({"id":"5","result":0,"error":null})", Json(0)},
        {R"({"id":"5","result":-42,"error":null})", Json(-42)},
        {R"({"id":"5","result":123456789012345678,"error":null})", Json(123456789012345678LL)},
        {R"({"id":"5","result":9223372036854775807,"error":null})", Json(9223372036854775807LL)},
        {R"({"id":"5","result":1.5,"error":null})", Json(1.5)},
        {R"({"id":"5","result":"x","error":null})", Json("x")},
        {R"({"id":"5","result":true,"error":null,"result":false,"error":null})", Json(false)},
    };
    // The last row repeats both keys and the later value wins, so true followed by false gives
    // false.
    for (const auto &c : plain) {
        const CoreMethodResponse read = response(c.frame);
        EXPECT_EQ(read, (CoreMethodResponse{.id = QStringLiteral("5"), .result = c.result})) << c.frame;
        // The JSON library's == takes 1 and 1.0 as equal, so the types are checked as well: 0 has
        // to come back as the signed integer that Json(0) holds, and 1.5 as a float.
        EXPECT_EQ(read.result.get().type(), c.result.type()) << c.frame;
    }
    // 1e400 is beyond a double, and the 21-digit integer is beyond 64 bits, signed or unsigned; it
    // is refused instead of being rounded to a double.
    for (const char *frame : {R"({"id":"5","result":012,"error":null})", R"({"id":"5","result":-0x1,"error":null})",
                              R"({"id":"5","result":1e400,"error":null})",
                              R"({"id":"5","result":123456789012345678901,"error":null})"})
        EXPECT_EQ(wireFailure(frame), QStringLiteral("The JSON text holds a number out of range")) << frame;
    // Starts like the plain answer true, so the stray x must not be overlooked.
    EXPECT_TRUE(wireFailure(R"({"id":"5","result":truex,"error":null})").contains(QLatin1String("parse error")));

    EXPECT_EQ(std::get<CoreMethodCall>(corewire::readFrame(R"({"method":"message","arguments":[1]})")),
              (CoreMethodCall{.method = CoreMethod::message, .arguments = Json::parse("[1]")}));
    // A method key makes the frame a call even when it has an id; missing arguments leave the
    // field at its default.
    EXPECT_EQ(std::get<CoreMethodCall>(corewire::readFrame(R"({"id":"c","method":"getProxies"})")),
              (CoreMethodCall{.id = QStringLiteral("c"), .method = CoreMethod::getProxies}));
}

TEST(CoreWire, AResponseIdIsPeekedOnlyFromTheHeadTheCoreWrites)
{
    const struct
    {
        const char *frame;
        // nullopt means that the peek declines, not that the frame is bad: the first one declined
        // is a valid call, which must not be taken for the answer to request 7.
        std::optional<QString> id;
    } cases[] = {
        {R"({"id":"12","result":{"a":1},"error":null})", QStringLiteral("12")},
        {R"({"id":"7","error":{"code":"E","message":"m"}})", QStringLiteral("7")},
        // A call, other key orders, spaces, escapes or an empty id: read in full instead.
        {R"({"id":"7","method":"message","arguments":null})", std::nullopt},
        {R"({"result":1,"id":"7"})", std::nullopt},
        {R"({ "id":"7","result":1})", std::nullopt},
        {"{\"id\":\"\\u0037\",\"result\":1}", std::nullopt},
        {R"({"id":"","result":1})", std::nullopt},
        {R"({"id":"7x","result":1})", std::nullopt},
        {R"({"id":7,"result":1})", std::nullopt},
        {R"({"id":"7")", std::nullopt},
        {"", std::nullopt},
    };
    // The ids 12 and 7 are taken but 7x is not, and {"id":"7" is declined because nothing follows
    // the id.
    for (const auto &c : cases)
        EXPECT_EQ(corewire::peekResponseId(QByteArray(c.frame)), c.id) << c.frame;
}

TEST(CoreWire, MalformedFramesFailWithATextThatQuotesNothing)
{
    const struct
    {
        QByteArray frame;
        const char *failure;
    } cases[] = {
        {"[1]", "Core transport data is not an object"},
        {"7", "Core transport data is not an object"},
        {R"({"id":"1","error":{"message":"x"}})", "Core method error has no text \"code\""},
        {R"({"id":"1","error":{"code":"E","message":3}})", "Core method error has no text \"message\""},
        {R"({"id":1,"result":true})", "Core transport data has an id that is not text"},
        {R"({"method":"sparkle","arguments":null})", "Core transport data names an unknown method"},
        {R"({"method":"secret-token","arguments":null})", "Core transport data names an unknown method"},
        {R"({"method":5})", "Core transport data has a method that is not text"},
    };
    // Compared in full, so an unknown method name such as secret-token cannot be echoed.
    for (const auto &c : cases)
        EXPECT_EQ(wireFailure(c.frame), QLatin1String(c.failure)) << c.frame.toStdString();

    // Not JSON, and not UTF-8 (a lone continuation byte, an encoded
    // surrogate, an overlong form): the parser's text without the bytes.
    const QByteArray broken[] = {
        R"({"id":"1","result":"secret-token)",
        "{\"id\":\"1\",\"result\":\"secret\x80\"}",
        "{\"id\":\"1\",\"result\":\"secret\xED\xA0\x80\"}",
        "{\"id\":\"1\",\"result\":\"secret\xC0\xAF\"}",
        R"({"id":"1","result":secret})",
        "",
    };
    for (const QByteArray &frame : broken) {
        const QString failure = wireFailure(frame);
        // The rest of the parser's text differs from frame to frame, so only this part is
        // required; the next check rules out quoting the input.
        EXPECT_TRUE(failure.contains(QLatin1String("parse error"))) << failure.toStdString();
        EXPECT_FALSE(failure.contains(QLatin1String("secret"))) << failure.toStdString();
    }

    // Numbers past a double's range are the same format failure.
    const QByteArray outOfRange[] = {
        R"({"id":"1","result":{"password":"secret","n":1e400}})",
        R"({"id":"1","result":[-1e400],"note":"secret"})",
        R"({"method":"message","arguments":[{"secret":1e999}]})",
    };
    for (const QByteArray &frame : outOfRange) {
        const QString failure = wireFailure(frame);
        // The number sits in an object, in an array and in a call's arguments, and where it is
        // found must not change the text.
        EXPECT_EQ(failure, QStringLiteral("The JSON text holds a number out of range")) << frame.toStdString();
    }
    // Too small is not out of range: 1e-400 lies below the smallest double and reads as 0.0.
    EXPECT_EQ(std::get<CoreMethodResponse>(corewire::readFrame(R"({"id":"1","result":1e-400})")),
              (CoreMethodResponse{.id = QStringLiteral("1"), .result = Json(0.0)}));
}
