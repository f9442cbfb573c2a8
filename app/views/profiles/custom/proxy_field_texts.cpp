/*
 * Maps the form's enums to the text shown for them. Translated words are looked up in the current
 * localizations on each call, while terms such as UUID, SNI or MTU are fixed strings that read the
 * same in each language. Both functions return a QString by value, so a label a caller keeps does
 * not follow a later change of language; it must be asked for again.
 */
#include "app/views/profiles/custom/proxy_field_texts.h"

#include "app/l10n/l10n.h"

// Labels are for display and are not unique: psk and preSharedKey, for instance, give the same
// text. Tell fields apart by the enum, not by the label.
QString proxyFieldLabel(ProxyField field)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // No default case, so compilers that warn about unhandled enumerators can point out a field
    // added to the enum without a label.
    switch (field) {
    case ProxyField::username:
        return texts.username();
    case ProxyField::password:
        return texts.password();
    case ProxyField::uuid:
        return QStringLiteral("UUID");
    case ProxyField::psk:
        return texts.preSharedKey();
    case ProxyField::key:
        return texts.secretKey();
    case ProxyField::privateKey:
        return texts.privateKey();
    case ProxyField::publicKey:
        return texts.publicKey();
    case ProxyField::privateKeyPassphrase:
        return texts.privateKeyPassphrase();
    case ProxyField::preSharedKey:
        return texts.preSharedKey();
    // Shares the password label, so the user sees one word for both fields.
    case ProxyField::authStr:
        return texts.password();
    case ProxyField::cipher:
        return texts.cipher();
    case ProxyField::alterId:
        return QStringLiteral("Alter ID");
    case ProxyField::protocol:
        return texts.protocol();
    case ProxyField::obfs:
        return texts.obfs();
    case ProxyField::transport:
        return texts.transport();
    case ProxyField::up:
        return texts.uploadBandwidth();
    case ProxyField::down:
        return texts.downloadBandwidth();
    case ProxyField::network:
        return texts.network();
    case ProxyField::flow:
        return QStringLiteral("Flow");
    case ProxyField::wsPath:
        return QStringLiteral("WebSocket Path");
    case ProxyField::wsHost:
        return QStringLiteral("WebSocket Host");
    case ProxyField::grpcServiceName:
        return QStringLiteral("gRPC Service Name");
    case ProxyField::xhttpPath:
        return QStringLiteral("XHTTP Path");
    case ProxyField::xhttpHost:
        return QStringLiteral("XHTTP Host");
    case ProxyField::tls:
        return QStringLiteral("TLS");
    case ProxyField::sni:
        return QStringLiteral("SNI");
    // Reads the same as sni; change both cases together to keep one name for them.
    case ProxyField::servername:
        return QStringLiteral("SNI");
    case ProxyField::alpn:
        return QStringLiteral("ALPN");
    case ProxyField::skipCertVerify:
        return texts.skipCertVerify();
    case ProxyField::clientFingerprint:
        return texts.clientFingerprint();
    case ProxyField::realityPublicKey:
        return QStringLiteral("Reality Public Key");
    case ProxyField::realityShortId:
        return QStringLiteral("Reality Short ID");
    case ProxyField::plugin:
        return texts.plugin();
    case ProxyField::pluginMode:
        return texts.pluginMode();
    case ProxyField::pluginHost:
        return texts.pluginHost();
    case ProxyField::udpOverTcp:
        return QStringLiteral("UDP over TCP");
    case ProxyField::protocolParam:
        return texts.protocolParam();
    case ProxyField::obfsParam:
        return texts.obfsParam();
    case ProxyField::obfsPassword:
        return texts.obfsPassword();
    // Same text as obfsPassword, though the two stay separate enum values.
    case ProxyField::obfsSecret:
        return texts.obfsPassword();
    case ProxyField::obfsMode:
        return texts.obfsMode();
    case ProxyField::obfsHost:
        return texts.obfsHost();
    case ProxyField::version:
        return texts.protocolVersion();
    case ProxyField::ports:
        return texts.portHopping();
    case ProxyField::hopInterval:
        return texts.hopInterval();
    case ProxyField::congestionController:
        return texts.congestionControl();
    case ProxyField::udpRelayMode:
        return texts.udpRelayMode();
    case ProxyField::reduceRtt:
        return QStringLiteral("0-RTT");
    case ProxyField::ip:
        return QStringLiteral("IPv4");
    case ProxyField::ipv6:
        return QStringLiteral("IPv6");
    case ProxyField::allowedIps:
        return texts.allowedIps();
    case ProxyField::dns:
        return QStringLiteral("DNS");
    case ProxyField::remoteDnsResolve:
        return texts.remoteDnsResolve();
    case ProxyField::mtu:
        return QStringLiteral("MTU");
    case ProxyField::tfo:
        return QStringLiteral("TCP Fast Open");
    case ProxyField::mptcp:
        return QStringLiteral("MPTCP");
    case ProxyField::interfaceName:
        return texts.interfaceName();
    case ProxyField::routingMark:
        return texts.routingMark();
    case ProxyField::ipVersion:
        return texts.ipVersion();
    }
    // Reached only by a value outside the cases above, such as a bad cast; the result is a null
    // QString, for which isEmpty() is true.
    return {};
}

// Section titles can equal field labels: the transport and TLS sections read the same as the
// transport and tls fields. Like proxyFieldLabel, the switch names its cases without a default.
QString optionSectionTitle(OptionSection section)
{
    const AppLocalizations &texts = currentAppLocalizations();
    switch (section) {
    case OptionSection::authentication:
        return texts.authentication();
    case OptionSection::transport:
        return texts.transport();
    case OptionSection::tls:
        return QStringLiteral("TLS");
    case OptionSection::other:
        return texts.other();
    case OptionSection::connection:
        return texts.connection();
    }
    // Ends the function for a value with no case, again with a null QString.
    return {};
}
