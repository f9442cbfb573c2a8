#pragma once

// What the profile form computes without widgets: the fields' starting
// texts, which rows a profile shows, the checks of the fields, the edited
// profile built from the texts, the steps of Save, the file row's texts and
// the masking of the final configuration's credentials.

#include "app/models/file_info.h"
#include "app/models/profile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The texts and the switch of the form.
struct EditProfileFields
{
    QString label;
    QString url;
    QString ageSecretKey;
    bool autoUpdate = false;
    // Whole minutes, as typed.
    QString interval;

    friend bool operator==(const EditProfileFields &, const EditProfileFields &) = default;
};

// The rows the form shows, top to bottom.
struct EditProfileRows
{
    bool name = true;
    bool url = false;
    bool ageSecretKey = false;
    bool autoUpdate = false;
    bool interval = false;
    bool file = false;

    friend bool operator==(const EditProfileRows &, const EditProfileRows &) = default;
};

// What Save does once the fields are valid.
enum class EditProfileSave {
    // Store the edited profile and close.
    store,
    // Store and download again 300 ms later, without waiting; close at once.
    storeAndDownload,
    // Check the stored file again with the new key; store only when it passes.
    recheckStoredFile,
    // Check the pending file and put it in place; store only when it passes.
    savePendingFile,
};

// The file row: its size, and the modification time when known.
struct ProfileFileRowContent
{
    QString sizeText;
    // None: "Unknown".
    std::optional<QDateTime> modified;

    friend bool operator==(const ProfileFileRowContent &, const ProfileFileRowContent &) = default;
};

namespace editprofile {

inline constexpr int kNameMaxLength = 64;
inline constexpr int kUrlMaxLength = 2048;
inline constexpr int kUrlMaxLines = 5;
inline constexpr int kKeyMaxLines = 5;
inline constexpr int kIntervalMaxLength = 10;
// Between the start of Save and the download it starts.
inline constexpr std::chrono::milliseconds kDownloadDelay{300};

// The fields as the profile fills them: the interval in whole minutes.
[[nodiscard]] EditProfileFields startFields(const Profile &profile);

// Name for every type; URL, the switch and the interval (while on) for a
// subscription; the key and the file row for every type but custom, the
// file row once its information is known.
[[nodiscard]] EditProfileRows rowsFor(ProfileType type, bool autoUpdate, bool fileKnown);

// The field checks: none when valid, else the message to show.
[[nodiscard]] std::optional<QString> checkName(const QString &text);
[[nodiscard]] std::optional<QString> checkUrl(const QString &text);
[[nodiscard]] std::optional<QString> checkInterval(const QString &text);

// The interval text as a 64-bit count of minutes; none when it is empty, no
// number, negative or too large to be held in microseconds.
[[nodiscard]] std::optional<qint64> intervalMinutes(const QString &text);

// The profile with the form's values: the name and URL as typed, the key
// trimmed, the switch, and the interval read as whole minutes (the stored
// interval when the text is no number).
[[nodiscard]] Profile editedProfile(const Profile &profile, const EditProfileFields &fields);

// The URL or the key differs from the stored profile's.
[[nodiscard]] bool isChanged(const Profile &stored, const Profile &edited);

// The step of Save for the edited profile, with or without a pending file.
[[nodiscard]] EditProfileSave saveStep(const Profile &stored, const Profile &edited, bool hasPendingFile);

// Save asks whether to turn automatic update off: a pending file over a
// subscription that updates itself.
[[nodiscard]] bool asksToStopAutoUpdate(const Profile &edited, bool hasPendingFile);

// The title of the file editor: the label trimmed, or the id.
[[nodiscard]] QString fileEditorTitle(const Profile &profile);

// The size through the traffic formatter and the time.
[[nodiscard]] ProfileFileRowContent fileRowContent(const FileInfo &info);

// The file information after new bytes became the pending file at `now`.
[[nodiscard]] FileInfo pendingFileInfo(const QByteArray &bytes, const QDateTime &now);

// The text an upload hands the file editor: the bytes as text when they are
// valid UTF-8, else none.
[[nodiscard]] std::optional<QString> uploadedText(const QByteArray &bytes);

// The final configuration with the top-level `secret` value and the
// password of each top-level `authentication` entry masked; every other
// byte as it was built.
[[nodiscard]] QString maskFinalConfig(const QString &yaml);

} // namespace editprofile
