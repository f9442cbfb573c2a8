/*
 * Creates rule providers and derives their cache file name, core configuration entry and update
 * key from the stored fields.
 */
#include "app/models/rule_provider.h"

#include "app/foundation/base/snowflake.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

REC_INSTANTIATE(ClashProvider);

ClashProvider ClashProvider::create(const QString &label, const QString &url)
{
    return ClashProvider{.id = Snowflake::shared().id(), .label = label, .url = url};
}

QString ClashProvider::fileName() const
{
    // The id keeps two providers with the same URL from sharing a file.
    const QByteArray source = (QString::number(id) + u'@' + url).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Md5).toHex());
}

bool ClashProvider::isCompiled() const
{
    return format != RuleProviderFormat::mrs && behavior != RuleProviderBehavior::classical;
}

Json ClashProvider::definition(const QString &path) const
{
    Json entry = Json::object();
    entry["type"] = "file";
    entry["path"] = path.toStdString();
    entry["behavior"] = enumName(behavior).toStdString();
    // A non-classical yaml provider is announced as "mrs", so `path` must then name the compiled
    // file; a classical one keeps its own format.
    entry["format"] = isCompiled() ? std::string("mrs") : enumName(format).toStdString();
    return entry;
}

QString ClashProvider::updatingKey() const
{
    return QStringLiteral("rule_provider_") + QString::number(id);
}
