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

class Request;
[[nodiscard]] Request &request();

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

// Downloads the profile's URL and saves it (`saveFile`). A blank label takes
// the server's file name (content-disposition), else `defaultLabel`; a label
// the user gave is kept. The subscription figures come from the
// "subscription-userinfo" header, all zeros without it. A body compressed
// without saying so is inflated. A failed download, and a body that is or
// inflates to more than the service's cap, change nothing. `service` must
// outlive the task.
[[nodiscard]] QCoro::Task<Profile> update(Profile profile, ProfileValidator validator,
                                          const Request &service = request());

// Writes `bytes` to a private temporary file, validates it and, when it is
// accepted, replaces the profile file with it atomically; gives the profile
// with `lastUpdateDate` now. A refusal fails with a MessageException carrying
// the validator's answer; a refusal or a failing validator leaves the profile
// file as it was. The temporary file is removed on every path out.
[[nodiscard]] QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes, ProfileValidator validator);

// For a subscription whose file is missing, `update`; for every other
// profile nothing, and nothing is downloaded.
[[nodiscard]] QCoro::Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile, ProfileValidator validator);

} // namespace profilefile
