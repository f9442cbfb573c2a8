// The account portal's stand-in as a program to try the account side of
// Larkmoor without a service: the sign-in, the simple home and the plan
// cards. One demo account with one plan, on 127.0.0.1 only, until stopped.
//
//   larkmoor-portal-demo [--port N]   (0: any free port; default 8787)

#include "tests/support/portal_test_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QTextStream>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

const QString demoEmail = QStringLiteral("demo@larkmoor.test");
const QString demoPassword = QStringLiteral("demo");
const QString planId = QStringLiteral("demo");

// The plan's configuration: DIRECT first, so that connecting works at
// once; a second line to choose in the line sheet, which nothing answers.
const QByteArray demoConfig = "mixed-port: 7890\n"
                              "proxies:\n"
                              "  - {name: Demo SOCKS (nothing answers), type: socks5, server: 127.0.0.1, port: 1}\n"
                              "proxy-groups:\n"
                              "  - {name: Demo line, type: select, proxies: [DIRECT, Demo SOCKS (nothing answers)]}\n"
                              "rules:\n"
                              "  - MATCH,Demo line\n";

// What the site's links open: a page saying there is nothing behind them.
const QByteArray sitePage = "<!doctype html><meta charset=utf-8><title>Larkmoor demo portal</title>"
                            "<p>This is Larkmoor's demo account portal: it has no web site. Sign in with "
                            "demo@larkmoor.test and the password demo.</p>\n";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    quint16 port = 8787;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool ok = false;
        if (args[i] == u"--port" && i + 1 < args.size()) {
            const uint value = args[++i].toUInt(&ok);
            ok = ok && value <= 65535;
            port = quint16(value);
        }
        if (!ok) {
            err << "usage: larkmoor-portal-demo [--port N]   (0: any free port; default 8787)\n";
            return 2;
        }
    }

    PortalTestServer portal;
    if (!portal.http().listen(QHostAddress::LocalHost, port)) {
        err << "127.0.0.1:" << port << " cannot be used: " << portal.http().errorString()
            << "\nTry another port: larkmoor-portal-demo --port 0\n";
        return 1;
    }
    Json plan = portal.subscription(planId, QStringLiteral("Demo plan"),
                                    QDateTime::currentDateTimeUtc().addDays(30).toString(Qt::ISODate));
    plan["quota_bytes"] = 100LL << 30;
    plan["used_bytes"] = 12LL << 30;
    plan["remaining_bytes"] = 88LL << 30;
    portal.addAccount({.email = demoEmail, .password = demoPassword, .subscriptions = {plan}});
    portal.force(QStringLiteral("/portal-sub/") + planId, 200, demoConfig);
    for (const char *page : {"/", "/register", "/forgot-password", "/plans", "/help", "/support"})
        portal.force(QString::fromLatin1(page), 200, sitePage);
    portal.setBootstrapUrls(Json{{"support", portal.http().url(QStringLiteral("/support")).toStdString()}});

    QTextStream out(stdout);
    out << "Larkmoor's demo account portal listens on 127.0.0.1:" << portal.http().serverPort()
        << " (Ctrl+C stops it).\n\n"
        << "In Larkmoor: Tools > About, click the icon five times; then Tools > Developer mode >\n"
        << "Service address:  " << portal.apiBase() << "\n"
        << "Sign in with      e-mail " << demoEmail << "   password " << demoPassword << "\n"
        << "Clear the address there (or on the sign-in page) to use Larkmoor without an account again.\n";
    out.flush();
    return app.exec();
}
