#include "app/common/files/profile_file.h"

#include "app/common/files/app_path.h"
#include "app/foundation/text/common_print.h"
#include "app/common/files/file_ops.h"
#include "app/common/net/inflate.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/net/request.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace profile_file_detail {

QString labelAfterDownload(const Profile &profile, const std::optional<QString> &disposition)
{
    QString label = profile.label.trimmed();
    if (label.isEmpty())
        label = getFileNameForDisposition(disposition).value_or(QString()).trimmed();
    if (label.isEmpty())
        label = profile.defaultLabel().trimmed();
    return label;
}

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

} // namespace profile_file_detail

namespace profilefile {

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
    const HttpResponse response = co_await service.getFileResponseForUrl(profile.url);
    const auto disposition = response.headers.value("content-disposition");
    const auto userInfo = response.headers.value("subscription-userinfo");
    const Profile updated = profile.copyWith([&](Profile &p) {
        p.label = labelAfterDownload(profile, disposition);
        p.subscriptionInfo = SubscriptionInfo::formHString(userInfo);
    });
    QByteArray body = co_await inflatedOnWorker(response.body, service.options().maxBodyBytes);
    co_return co_await saveFile(updated, std::move(body), std::move(validator));
}

QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes, ProfileValidator validator)
{
    using namespace profile_file_detail;
    const QString temporary = co_await appPath().createTempFile();
    QString refusal;
    std::exception_ptr failure;
    try {
        co_await safeWriteAsBytes(temporary, std::move(bytes));
        refusal = co_await validator(temporary, profile.ageSecretKey);
        if (refusal.isEmpty()) {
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
        throw MessageException(refusal);
    co_return profile.copyWith([](Profile &p) { p.lastUpdateDate = QDateTime::currentDateTime(); });
}

QCoro::Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile, ProfileValidator validator)
{
    if (profile.type != ProfileType::url)
        co_return std::nullopt;
    const QString path = co_await getFile(profile, false);
    if (QFileInfo::exists(path))
        co_return std::nullopt;
    Profile updated = co_await update(std::move(profile), std::move(validator));
    co_return updated;
}

} // namespace profilefile
