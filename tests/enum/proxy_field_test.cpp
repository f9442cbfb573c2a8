/*
 * Checks where a proxy field sits in an entry and which kind of input it takes. A path has one
 * step per level of nested maps, so wsHost goes through ws-opts and headers to Host. The table
 * samples some fields in detail, while the closing loop covers all of them but asks only for a
 * path that is not empty.
 */
#include "app/enum/proxy_field.h"

#include <gtest/gtest.h>

namespace {

TEST(ProxyField, KeyPathsAndKinds)
{
    struct Case
    {
        ProxyField field;
        QStringList path;
        ProxyFieldKind kind;
    };
    // The fields obfs and obfsSecret share one path and differ only in kind, choice against
    // secret, so a path alone does not identify a field.
    const Case cases[] = {
        {ProxyField::username, {QStringLiteral("username")}, ProxyFieldKind::text},
        {ProxyField::privateKeyPassphrase, {QStringLiteral("private-key-passphrase")}, ProxyFieldKind::secret},
        {ProxyField::alterId, {QStringLiteral("alterId")}, ProxyFieldKind::number},
        {ProxyField::wsPath, {QStringLiteral("ws-opts"), QStringLiteral("path")}, ProxyFieldKind::text},
        {ProxyField::wsHost,
         {QStringLiteral("ws-opts"), QStringLiteral("headers"), QStringLiteral("Host")},
         ProxyFieldKind::text},
        {ProxyField::alpn, {QStringLiteral("alpn")}, ProxyFieldKind::list},
        {ProxyField::skipCertVerify, {QStringLiteral("skip-cert-verify")}, ProxyFieldKind::toggle},
        {ProxyField::realityShortId,
         {QStringLiteral("reality-opts"), QStringLiteral("short-id")},
         ProxyFieldKind::text},
        {ProxyField::obfs, {QStringLiteral("obfs")}, ProxyFieldKind::choice},
        {ProxyField::obfsSecret, {QStringLiteral("obfs")}, ProxyFieldKind::secret},
        {ProxyField::obfsMode, {QStringLiteral("obfs-opts"), QStringLiteral("mode")}, ProxyFieldKind::choice},
        {ProxyField::routingMark, {QStringLiteral("routing-mark")}, ProxyFieldKind::number},
        {ProxyField::ipVersion, {QStringLiteral("ip-version")}, ProxyFieldKind::choice},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(keyPath(c.field), c.path) << enumName(c.field).toStdString();
        EXPECT_EQ(kind(c.field), c.kind) << enumName(c.field).toStdString();
    }
    // A field added without a path fails here even when it has no row in the table.
    for (const ProxyField field : enumValues<ProxyField>())
        EXPECT_FALSE(keyPath(field).isEmpty()) << enumName(field).toStdString();
}

} // namespace
