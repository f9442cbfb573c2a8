#pragma once

// Decryption of age-encrypted profiles through the system's `age` tool. The
// secret key goes to the tool in an owner-only temporary file that is removed
// on every path out; it never reaches a log, an answer or standard error.

#include <QObject>
#include <QString>

#include <functional>

namespace brannock::age {

using Done = std::function<void(const QString &plainText, const QString &error)>;

// `done` runs once on the event loop, not at all once `context` is gone.
void decrypt(const QString &path, const QString &secretKey, QObject *context, Done done);

} // namespace brannock::age
