// A second copy of the application as the link hand-over sees it: sends its
// link to the socket and exits 0 when the running copy confirmed it, else 1.
//
//   applink_hand_over <socket path> <link>

#include "platform/applink/link_socket.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    return applink::handOverLink(QString::fromLocal8Bit(argv[1]), QString::fromUtf8(argv[2])) ? 0 : 1;
}
