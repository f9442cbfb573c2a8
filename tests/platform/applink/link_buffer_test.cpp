/*
 * Checks that a LinkBuffer between a source and its listener loses and reorders nothing, whether
 * links come before, during or after the release.
 */
#include "platform/applink/link_buffer.h"

#include <gtest/gtest.h>

namespace linkbuffertest {

TEST(LinkBufferTest, keepsLinksInOrderUntilReleasedThenPassesThemThrough)
{
    applink::LinkStream source;
    applink::LinkBuffer buffer(source);
    QStringList heard;
    QObject::connect(&buffer, &applink::LinkStream::linkReceived, &buffer, [&](const QString &link) {
        heard.append(link);
        // A link that comes while the held ones go out joins their end.
        if (link == u"b")
            source.deliver(QStringLiteral("c"));
    });
    buffer.hold(QStringLiteral("a"));
    source.deliver(QStringLiteral("b"));
    EXPECT_TRUE(heard.isEmpty());
    // "a" and "b" go out here; the listener's answer to "b" brings in "c", which must still come
    // third.
    buffer.release();
    EXPECT_EQ(heard, (QStringList{"a", "b", "c"}));
    source.deliver(QStringLiteral("d"));
    // With nothing held any more, a second release must not repeat a link.
    buffer.release();
    EXPECT_EQ(heard, (QStringList{"a", "b", "c", "d"}));
}

} // namespace linkbuffertest
