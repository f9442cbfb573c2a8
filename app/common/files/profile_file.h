#pragma once

// The configuration file of a profile, "profiles/<id>.yaml" under the home
// folder: finding it, downloading a subscription again, and putting new
// content in place only after a validator has accepted it.
//
// The operations give the changed profile and store nothing themselves; the
// caller puts the result into the profile list.

#include "app/models/profile.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "app/foundation/base/message_exception.h"

class Request;
[[nodiscard]] Request &request();

// The validator refused the content. The message is what the user reads;
// `detail` is the validator's own answer (the core's parser text).
class ProfileRefused : public MessageException
{
public:
    ProfileRefused(const QString &message, QString detail);

    [[nodiscard]] const QString &detail() const { return _detail; }

private:
    QString _detail;
};

// Checks the content at `path` (a private temporary file) with the profile's
// age secret key. The empty text accepts it, any other text is the reason
// for refusing it; it may also fail. It may rewrite the file: what the file
// holds when it accepts is what is put in place.
using ProfileValidator = std::function<QCoro::Task<QString>(QString path, QString ageSecretKey)>;

namespace profilefile {

// The profile file; created empty, with its folders, when missing.
[[nodiscard]] QCoro::Task<QString> file(Profile profile);
// The profile file; created only when `create` is true.
[[nodiscard]] QCoro::Task<QString> getFile(Profile profile, bool create = true);

// The user's words for a refused link or file first, the validator's answer
// as a second line: "The link returned a web page, not a profile" when the
// server answered with a web page, else that the link or the file is not a
// valid profile, with the line the answer names.
[[nodiscard]] QString refusedLinkText(const QString &detail, bool webPage);
[[nodiscard]] QString refusedFileText(const QString &detail);

// Downloads the profile's URL and saves it (`saveFile`). A blank label takes
// the server's file name (content-disposition), else `defaultLabel`; a label
// the user gave is kept. The subscription figures come from the
// "subscription-userinfo" header, all zeros without it. A body compressed
// without saying so is inflated. A failed download, and a body that is or
// inflates to more than the service's cap, change nothing. `service` must
// outlive the task. A refusal is a `ProfileRefused` told as a link's
// (`refusedLinkText`).
[[nodiscard]] QCoro::Task<Profile> update(Profile profile, ProfileValidator validator,
                                          const Request &service = request());

// Writes `bytes` to a private temporary file, validates it and, when it is
// accepted, replaces the profile file with it atomically; gives the profile
// with `lastUpdateDate` now. A refusal fails with a `ProfileRefused` whose
// message and detail are the validator's answer; a refusal or a failing validator leaves the profile
// file as it was. The temporary file is removed on every path out.
[[nodiscard]] QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes, ProfileValidator validator);

// For a subscription whose file is missing, `update`; for every other
// profile nothing, and nothing is downloaded.
[[nodiscard]] QCoro::Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile, ProfileValidator validator);

} // namespace profilefile
