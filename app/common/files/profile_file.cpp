/*
 * Downloads a profile's content, inflates it on a worker, has it validated in a temporary file and
 * copies it over the profile file once accepted. Both a download and content handed in directly go
 * through the same saving step, so validation and cleanup happen in one place. A refusal travels
 * as an exception holding the validator's text; the download path catches it and raises it again
 * with wording about the link. The changed profile is a copy handed back to the caller.
 */
#include "app/common/files/profile_file.h"

#include "app/common/files/app_path.h"
#include "app/foundation/text/common_print.h"
#include "app/common/files/file_ops.h"
#include "app/common/net/inflate.h"
#include "app/foundation/text/message_lookup.h"
#include "app/common/net/request.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace profile_file_detail {

// Each source is trimmed before it is judged, so a label of spaces counts as blank and the next
// source is tried; a label the user gave also comes back trimmed.
QString labelAfterDownload(const Profile &profile, const std::optional<QString> &disposition)
{
    QString label = profile.label.trimmed();
    if (label.isEmpty())
        label = getFileNameForDisposition(disposition).value_or(QString()).trimmed();
    if (label.isEmpty())
        label = profile.defaultLabel().trimmed();
    return label;
}

// The outcome of inflating as a plain value: when `failure` is set, `bytes` is empty. QtConcurrent
// hands on only exceptions derived from QException unchanged, so another type thrown in the worker
// would lose its identity on the way back.
struct Inflated
{
    QByteArray bytes;
    std::exception_ptr failure;
};

Inflated inflateBody(const QByteArray &body, qint64 limit)
{
    try {
        return {decompressUnlabeled(body, limit), nullptr};
    } catch (...) {
        return {{}, std::current_exception()};
    }
}

// Inflating a large body is left to a worker, off the event loop.
QCoro::Task<QByteArray> inflatedOnWorker(QByteArray body, qint64 limit)
{
    Inflated result = co_await QtConcurrent::run(&inflateBody, std::move(body), limit);
    if (result.failure)
        std::rethrow_exception(result.failure);
    co_return std::move(result.bytes);
}

// A temporary file that cannot be removed is only logged: by then the
// outcome of the save is settled.
QCoro::Task<> removeTemporary(QString path)
{
    try {
        co_await safeDelete(path);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("Cannot remove temporary profile file: ") + compactError(e),
                          LogLevel::warning);
    }
}

// The line a parser's answer names ("yaml: line 5, column 7: ..."), if any.
std::optional<qint64> lineNamedIn(const QString &detail)
{
    static const QRegularExpression line(QStringLiteral("\\bline (\\d+)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = line.match(detail);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

QString withDetail(const QString &headline, const QString &detail)
{
    return detail.trimmed().isEmpty() ? headline : headline + u'\n' + detail.trimmed();
}

// A server that sends its sign-in or error page instead of the subscription.
bool isWebPage(const std::optional<QString> &contentType, const QByteArray &body)
{
    // The declared type decides first; the body is looked at only when the header is absent or
    // names another type. The result never blocks a save, it just selects the wording if the
    // validator refuses.
    if (contentType && contentType->contains(QLatin1String("text/html"), Qt::CaseInsensitive))
        return true;
    // Whitespace may stand before or after the byte order mark, hence the two trims. Lowering the
    // case lets "<!DOCTYPE html>" match.
    QByteArray start = body.left(512).trimmed().toLower();
    if (start.startsWith("\xef\xbb\xbf"))
        start = start.mid(3).trimmed();
    return start.startsWith("<!doctype html") || start.startsWith("<html");
}

} // namespace profile_file_detail

ProfileRefused::ProfileRefused(const QString &message, QString detail)
    : MessageException(message)
    , _detail(std::move(detail))
{
}

namespace profilefile {

QString refusedLinkText(const QString &detail, bool webPage)
{
    using namespace profile_file_detail;
    // A web page outranks a line number, since a line within an HTML page would tell the user
    // nothing about a profile.
    if (webPage)
        return withDetail(lookupMessage(QStringLiteral("profileLinkWebPageTip")), detail);
    if (const std::optional<qint64> line = lineNamedIn(detail))
        return withDetail(lookupMessage(QStringLiteral("profileLinkInvalidLineTip"), {*line}), detail);
    return withDetail(lookupMessage(QStringLiteral("profileLinkInvalidTip")), detail);
}

QString refusedFileText(const QString &detail)
{
    using namespace profile_file_detail;
    if (const std::optional<qint64> line = lineNamedIn(detail))
        return withDetail(lookupMessage(QStringLiteral("profileFileInvalidLineTip"), {*line}), detail);
    return withDetail(lookupMessage(QStringLiteral("profileFileInvalidTip")), detail);
}

QCoro::Task<QString> file(Profile profile)
{
    co_return co_await getFile(std::move(profile), true);
}

QCoro::Task<QString> getFile(Profile profile, bool create)
{
    const QString path = co_await appPath().getProfilePath(profile.id);
    if (create)
        co_await createFileIfMissing(path);
    co_return path;
}

QCoro::Task<Profile> update(Profile profile, ProfileValidator validator, const Request &service)
{
    using namespace profile_file_detail;
    // Read before the download: the service is not touched after it.
    const qint64 cap = service.options().maxBodyBytes;
    const HttpResponse response = co_await service.getFileResponseForUrl(profile.url);
    const auto disposition = response.headers.value("content-disposition");
    const auto userInfo = response.headers.value("subscription-userinfo");
    const Profile updated = profile.copyWith([&](Profile &p) {
        p.label = labelAfterDownload(profile, disposition);
        p.subscriptionInfo = SubscriptionInfo::formHString(userInfo);
    });
    // Inflating comes before the web page check, which has to see readable text, and that check
    // comes before the save, which moves the body away.
    QByteArray body = co_await inflatedOnWorker(response.body, cap);
    const bool webPage = isWebPage(response.headers.value("content-type"), body);
    std::optional<QString> refusal;
    std::optional<Profile> saved;
    // Only a refusal is reworded; a failed write or a validator that throws passes through
    // unchanged. Past this block either `refusal` or `saved` is set, so reading `*saved` at the
    // end is valid.
    try {
        saved = co_await saveFile(updated, std::move(body), std::move(validator));
    } catch (const ProfileRefused &e) {
        refusal = e.detail();
    }
    if (refusal)
        throw ProfileRefused(refusedLinkText(*refusal, webPage), *refusal);
    co_return *saved;
}

QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes, ProfileValidator validator)
{
    using namespace profile_file_detail;
    // Created outside the try block: if this fails there is no temporary file to remove.
    const QString temporary = co_await appPath().createTempFile();
    QString refusal;
    // A coroutine cannot await inside a catch handler, so the failure is kept here and raised
    // again after the cleanup has been awaited.
    std::exception_ptr failure;
    try {
        co_await safeWriteAsBytes(temporary, std::move(bytes));
        refusal = co_await validator(temporary, profile.ageSecretKey);
        if (refusal.isEmpty()) {
            // The path is asked for without creating the file, so a copy that fails does not leave
            // an empty profile behind. The copy takes what the validator left in the temporary
            // file, not the bytes passed in.
            const QString target = co_await getFile(profile, false);
            co_await copyFileAtomically(temporary, target);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await removeTemporary(temporary);
    if (failure)
        std::rethrow_exception(failure);
    if (!refusal.isEmpty())
        throw ProfileRefused(refusal, refusal);
    co_return profile.copyWith([](Profile &p) { p.lastUpdateDate = QDateTime::currentDateTime(); });
}

QCoro::Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile, ProfileValidator validator)
{
    if (profile.type != ProfileType::url)
        co_return std::nullopt;
    // Creating the file here would make the check below find it and skip the download. Existence
    // is all that counts: an empty file also stops the update.
    const QString path = co_await getFile(profile, false);
    if (QFileInfo::exists(path))
        co_return std::nullopt;
    Profile updated = co_await update(std::move(profile), std::move(validator));
    co_return updated;
}

} // namespace profilefile
