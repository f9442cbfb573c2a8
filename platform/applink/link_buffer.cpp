#include "platform/applink/link_buffer.h"

namespace applink {

LinkBuffer::LinkBuffer(LinkStream &source, QObject *parent)
    : LinkStream(parent)
{
    connect(&source, &LinkStream::linkReceived, this, &LinkBuffer::hold);
}

void LinkBuffer::hold(const QString &link)
{
    if (_released) {
        deliver(link);
        return;
    }
    _held.append(link);
}

void LinkBuffer::release()
{
    if (_released || _releasing)
        return;
    // A link that comes while these go out joins the end of the queue.
    _releasing = true;
    while (!_held.isEmpty())
        deliver(_held.takeFirst());
    _releasing = false;
    _released = true;
}

} // namespace applink
