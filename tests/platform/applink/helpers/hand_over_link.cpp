// A second copy of the application as the link hand-over sees it: sends its
// link (or, without one, the request to show the window) to the socket and
// exits 0 when the running copy confirmed it, else 1. Given as
// "--for=<preferred path>", the socket is looked up from that path as the
// application looks it up from its data folder.
//
//   applink_hand_over <socket path>|--for=<preferred path> [<link>]

#include "platform/applink/link_socket.h"
#include "platform/applink/link_socket_path.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (path.startsWith(QStringLiteral("--for=")))
        path = applink::linkSocketPathFor(path.mid(6));
    if (argc == 2)
        return applink::requestActivation(path) ? 0 : 1;
    if (argc == 3)
        return applink::handOverLink(path, QString::fromUtf8(argv[2])) ? 0 : 1;
    return 2;
}
