/*
 * Holds the rules of the profile form as functions over plain values, so the view only shows rows
 * and carries out the step chosen here. The texts start in startFields, pass the field checks and
 * become a profile in editedProfile; saveStep then compares that profile with the stored one to
 * pick what Save does. The rest prepares the file row and the editor's text, and masks credentials
 * in a YAML text line by line without parsing it.
 */
#include "app/views/profiles/edit_profile_content.h"

#include "app/foundation/text/number_helpers.h"
#include "app/foundation/text/text_helpers.h"
#include "app/l10n/l10n.h"

#include <QStringConverter>
#include <QStringList>
#include <QUrl>

#include <limits>

namespace editprofile {

EditProfileFields startFields(const Profile &profile)
{
    using namespace std::chrono;
    // The cast drops a started minute: a stored interval of 90 seconds shows as "1".
    return {.label = profile.label,
            .url = profile.url,
            .ageSecretKey = profile.ageSecretKey,
            .autoUpdate = profile.autoUpdate,
            .interval = QString::number(duration_cast<minutes>(profile.autoUpdateDuration).count())};
}

EditProfileRows rowsFor(ProfileType type, bool autoUpdate, bool fileKnown)
{
    const bool subscription = type == ProfileType::url;
    const bool ownFile = type != ProfileType::custom;
    return {.name = true,
            .url = subscription,
            .ageSecretKey = ownFile,
            .autoUpdate = subscription,
            .interval = subscription && autoUpdate,
            .file = ownFile && fileKnown};
}

std::optional<QString> checkName(const QString &text)
{
    if (text.isEmpty())
        return currentAppLocalizations().profileNameNullValidationDesc();
    return std::nullopt;
}

std::optional<QString> checkUrl(const QString &text)
{
    if (text.isEmpty())
        return currentAppLocalizations().profileUrlNullValidationDesc();
    // Only web addresses are ever downloaded.
    const std::optional<QUrl> uri = StringExtension::webUri(text);
    // Without a parsed address the scheme is empty and fails both comparisons below.
    const QString scheme = uri ? uri->scheme().toLower() : QString();
    if (!StringExtension::isUrl(text) || (scheme != u"http" && scheme != u"https"))
        return currentAppLocalizations().profileUrlInvalidValidationDesc();
    return std::nullopt;
}

std::optional<QString> checkInterval(const QString &text)
{
    if (text.isEmpty())
        return currentAppLocalizations().profileAutoUpdateIntervalNullValidationDesc();
    if (!intervalMinutes(text))
        return currentAppLocalizations().profileAutoUpdateIntervalInvalidValidationDesc();
    return std::nullopt;
}

std::optional<qint64> intervalMinutes(const QString &text)
{
    bool ok = false;
    const qint64 minutes = text.toLongLong(&ok);
    // The largest count whose microseconds still fit in 64 bits: the maximum divided by 60,000,000
    // is 153,722,867,280 minutes. The ten digits the field takes, at most 9,999,999,999, stay
    // below it.
    constexpr qint64 kMostMinutes = std::numeric_limits<qint64>::max() / (60LL * 1000 * 1000);
    // A failed parse leaves 0 in minutes, so ok has to be tested as well; a typed "0" is valid.
    if (!ok || minutes < 0 || minutes > kMostMinutes)
        return std::nullopt;
    return minutes;
}

Profile editedProfile(const Profile &profile, const EditProfileFields &fields)
{
    const std::optional<qint64> minutes = intervalMinutes(fields.interval);
    return profile.copyWith([&](Profile &p) {
        p.label = fields.label;
        p.url = fields.url;
        p.ageSecretKey = fields.ageSecretKey.trimmed();
        p.autoUpdate = fields.autoUpdate;
        // An unusable text keeps the stored duration. This matters while automatic update is off,
        // because the hidden interval field is not checked then and may be empty.
        if (minutes)
            p.autoUpdateDuration = std::chrono::minutes(*minutes);
    });
}

bool isChanged(const Profile &stored, const Profile &edited)
{
    // The name, the switch and the interval are left out, since a change to them needs neither a
    // download nor a new check of the file.
    return stored.url != edited.url || stored.ageSecretKey != edited.ageSecretKey;
}

EditProfileSave saveStep(const Profile &stored, const Profile &edited, bool hasPendingFile)
{
    // A pending file comes first: even with a changed URL, Save puts that file in place and starts
    // no download.
    if (hasPendingFile)
        return EditProfileSave::savePendingFile;
    if (!isChanged(stored, edited))
        return EditProfileSave::store;
    // A file profile has no address to download from: its own file is
    // checked with the new key instead.
    if (edited.type == ProfileType::url)
        return EditProfileSave::storeAndDownload;
    return EditProfileSave::recheckStoredFile;
}

bool asksToStopAutoUpdate(const Profile &edited, bool hasPendingFile)
{
    return hasPendingFile && edited.type == ProfileType::url && edited.autoUpdate;
}

QString fileEditorTitle(const Profile &profile)
{
    const QString label = profile.label.trimmed();
    return label.isEmpty() ? QString::number(profile.id) : label;
}

ProfileFileRowContent fileRowContent(const FileInfo &info)
{
    return {.sizeText = NumExt::traffic(double(info.size)).show(), .modified = info.lastModified};
}

FileInfo pendingFileInfo(const QByteArray &bytes, const QDateTime &now)
{
    FileInfo info;
    info.size = bytes.size();
    info.lastModified = now;
    return info;
}

std::optional<QString> uploadedText(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of input to be
    // continued. The decoding happens in the conversion to QString, so hasError means something
    // only after it.
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError())
        return std::nullopt;
    return text;
}

namespace maskdetail {

// The same width for every value, so the mask does not show how long the secret is.
constexpr QStringView kMask = u"••••••••";

// The width of the blanks that start `line`.
qsizetype indentOf(QStringView line)
{
    // Counts spaces only, because YAML does not allow tabs as indentation.
    qsizetype i = 0;
    while (i < line.size() && line.at(i) == u' ')
        ++i;
    return i;
}

// A block scalar's header ("|", "|-", ">+2", ...): its text is on the lines
// below, each more indented than the key.
bool isBlockHeader(QStringView value)
{
    return value.startsWith(u'|') || value.startsWith(u'>');
}

// The value of a credential entry ("user:password", quoted or plain) with
// everything after the first colon masked.
QString maskedCredential(QStringView value)
{
    // A leading quote is already part of the text kept up to the colon, so only the closing one is
    // added: "bob:pw" in double quotes becomes "bob:••••••••" in the same quotes. Without a colon
    // there is no user name to keep, and the whole value is masked.
    const bool quoted = value.startsWith(u'"') || value.startsWith(u'\'');
    const qsizetype colon = value.indexOf(u':');
    if (colon < 0)
        return quoted ? value.at(0) + kMask.toString() + value.at(0) : kMask.toString();
    QString out = value.left(colon + 1).toString() + kMask.toString();
    if (quoted)
        out += value.at(0);
    return out;
}

} // namespace maskdetail

// Walks the lines once with two pieces of state: whether the current line is inside the
// authentication list, and the indent of a block scalar whose text is being dropped. Lines that
// match no rule are appended as they are.
QString maskFinalConfig(const QString &yaml)
{
    using namespace maskdetail;
    const QStringList lines = yaml.split(u'\n');
    QStringList out;
    out.reserve(lines.size());
    bool inAuthentication = false;
    // The indent that lines of a dropped block scalar exceed; -1: none.
    qsizetype skipBeyond = -1;
    for (const QString &line : lines) {
        const QStringView view(line);
        const qsizetype indent = indentOf(view);
        const bool blank = indent == view.size();
        // After "secret: |" skipBeyond is 0, so a following "  abc" with indent 2 is dropped, as
        // are blank lines. The first other line with indent 0 ends the skipping and goes on
        // through the rules below, since it may itself hold a credential.
        if (skipBeyond >= 0) {
            if (blank || indent > skipBeyond)
                continue;
            skipBeyond = -1;
        }
        // YAML lets list entries stand at the same indent as their key, so a dash in the first
        // column does not end the authentication list; another top-level line does.
        if (indent == 0 && !blank && !view.startsWith(u'-'))
            inAuthentication = false;
        if (indent == 0 && view.startsWith(u"secret:")) {
            const QStringView value = view.mid(7).trimmed();
            // An unset secret stays visible as unset, because a mask here would suggest that one
            // exists.
            if (value.isEmpty() || value == u"\"\"" || value == u"''" || value == u"null") {
                out.append(line);
                continue;
            }
            if (isBlockHeader(value))
                skipBeyond = 0;
            out.append(QStringLiteral("secret: \"") + kMask.toString() + u'"');
            continue;
        }
        if (indent == 0 && view.startsWith(u"authentication:")) {
            inAuthentication = true;
            out.append(line);
            continue;
        }
        if (inAuthentication && view.mid(indent).startsWith(u"- ")) {
            const QStringView value = view.mid(indent + 2).trimmed();
            if (isBlockHeader(value)) {
                // The text of the block is indented deeper than the dash of its entry, so the
                // dash's indent is the limit.
                skipBeyond = indent;
                out.append(line.left(indent) + QStringLiteral("- \"") + kMask.toString() + u'"');
            } else {
                // The kept part is the blanks plus "- ", two characters beyond the indent.
                out.append(line.left(indent + 2) + maskedCredential(value));
            }
            continue;
        }
        out.append(line);
    }
    return out.join(u'\n');
}

} // namespace editprofile
