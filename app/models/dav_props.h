#pragma once

// The WebDAV server that receives backups. The password is a credential:
// held in the clear in memory only, kept in the platform's credential store,
// written as the empty text and never shown in the text form.

#include "app/foundation/records/record.h"

#include <QByteArray>

struct DAVProps : Record<DAVProps>
{
    QString uri;
    QString user;
    QString password;
    QString fileName = QStringLiteral("backup.zip");

    static QString passwordFromJson(const Json &object);

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&DAVProps::uri, "uri").require(),
            field(&DAVProps::user, "user").require(),
            field(&DAVProps::password, "password").credential().readWith(&DAVProps::passwordFromJson),
            field(&DAVProps::fileName, "fileName"),
        };
    }
    static constexpr std::string_view typeName = "DAVProps";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static DAVProps fromJson(const Json &json);
};
REC_EXTERN(DAVProps);

// A stored password: in the clear, or in the older scrambled form
// "v1.<salt>.<bytes>" (URL-safe Base64), which a damaged value turns into
// the empty password.
[[nodiscard]] QString decodeDavPassword(const std::optional<QString> &stored);

// The older scrambled form of `password` with a 16-byte `salt`. Nothing
// stores it any more; it makes samples of what older versions wrote.
[[nodiscard]] QString scrambleDavPasswordV1(const QString &password, const QByteArray &salt);
