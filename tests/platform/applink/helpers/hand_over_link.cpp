// A second copy of the application as the link hand-over sees it: sends its
// link (or, without one, the request to show the window) to the socket and
// exits 0 when the running copy confirmed it, else 1.
//
//   applink_hand_over <socket path> [<link>]

#include "platform/applink/link_socket.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc == 2)
        return applink::requestActivation(path) ? 0 : 1;
    if (argc == 3)
        return applink::handOverLink(path, QString::fromUtf8(argv[2])) ? 0 : 1;
    return 2;
}
