#pragma once

// Where the link socket lives. A local socket's address holds a path of at
// most `maxSocketPathBytes` bytes (sun_path, 108 bytes with its closing
// zero), so a data folder deep enough cannot hold the socket itself; the
// socket then moves to a short name in an owner-only folder of the user.
// The name is made from the preferred path alone, so that a second copy of
// the program over the same data folder finds the socket of the first.
//
//   const QString path = applink::linkSocketPathFor(home + "/Brannock.links");

#include <QString>
#include <QStringList>

namespace applink {

inline constexpr qsizetype maxSocketPathBytes = 107;

// Whether `path`, as the file system spells it, fits a local socket address.
[[nodiscard]] bool fitsSocketAddress(const QString &path);

// The folders a socket may move to, in the order they are tried.
struct SocketFolders
{
    // The user's runtime folder; taken only when it is a folder of this
    // user that nobody else may enter (never changed here).
    QString runtime;
    // Temporary folders; in each, the folder "larkmoor-<uid>" is made
    // owner-only when missing, and taken only when it is this user's own
    // folder (never a link), then narrowed to the owner.
    QStringList temporary;

    // `XDG_RUNTIME_DIR`, then the system's temporary folder and /tmp.
    [[nodiscard]] static SocketFolders ofProcess();
};

// `preferred` when it fits a local socket address; else "larkmoor-links-"
// and a digest of `preferred` in the runtime folder, or "links-" and the
// digest in the first temporary folder that serves, whichever fits first.
// Raises std::runtime_error when no folder serves.
[[nodiscard]] QString linkSocketPathFor(const QString &preferred, const SocketFolders &folders);
[[nodiscard]] QString linkSocketPathFor(const QString &preferred);

} // namespace applink
