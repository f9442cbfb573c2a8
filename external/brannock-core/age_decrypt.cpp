/*
 * Checks the key, the input path and the tool, then writes the key to a private file and lets a
 * child process do the decryption. Failure to start, exit and timeout all meet in one closure,
 * which acts on the first of them, removes the key, gives up the process and posts the result. The
 * answer is always posted through the event loop, so the caller needs a running one.
 */
#include "external/brannock-core/age_decrypt.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace brannock::age {

namespace {

constexpr int timeoutMs = 30000;
// Exactly 33,554,432 bytes still pass, since only a greater size is refused.
constexpr qint64 maxOutput = 32 * 1024 * 1024;

// The temporary folder and the key file in it, removed when the last holder
// lets go (or earlier, by `remove`).
class KeyFile
{
public:
    // A constructor failure is kept in error() instead of thrown, so the caller has to look there
    // before it uses path().
    explicit KeyFile(const QString &secretKey)
    {
        if (!_dir.isValid()) {
            _error = QStringLiteral("cannot create a private temporary folder");
            return;
        }
        QFile::setPermissions(_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        _path = QDir(_dir.path()).filePath(QStringLiteral("identity"));
        QFile file(_path);
        // NewOnly makes the open fail if the name exists, and the permissions apply from creation
        // on, so the key is never in a file with wider ones.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
            _error = QStringLiteral("cannot create the key file");
            return;
        }
        const QByteArray bytes = secretKey.trimmed().toUtf8() + '\n';
        // write() may only fill a buffer. The flush brings out errors such as a full disk while
        // they can still be reported.
        if (file.write(bytes) != bytes.size() || !file.flush())
            _error = QStringLiteral("cannot write the key file");
    }
    ~KeyFile() { remove(); }
    KeyFile(const KeyFile &) = delete;
    KeyFile &operator=(const KeyFile &) = delete;

    // May run twice, once from the closure in decrypt and again from the destructor; the second
    // run finds nothing left to delete.
    void remove()
    {
        if (!_path.isEmpty())
            QFile::remove(_path);
        _dir.remove();
    }
    [[nodiscard]] const QString &path() const { return _path; }
    [[nodiscard]] const QString &error() const { return _error; }

private:
    QTemporaryDir _dir{QDir::tempPath() + QStringLiteral("/brannock-age-XXXXXX")};
    QString _path;
    QString _error;
};

} // namespace

void decrypt(const QString &path, const QString &secretKey, QObject *context, Done done)
{
    QPointer<QObject> guard(context);
    // Even early refusals arrive after decrypt has returned. The guard is tested again when the
    // timer fires, as the context may die in between.
    auto deliver = [guard, done](QString text, QString error) {
        QTimer::singleShot(0, guard.data(), [guard, done, text, error] {
            if (guard)
                done(text, error);
        });
    };
    if (secretKey.trimmed().isEmpty()) {
        deliver({}, QStringLiteral("the age secret key is empty"));
        return;
    }
    if (!secretKey.trimmed().startsWith(QStringLiteral("AGE-SECRET-KEY-"), Qt::CaseInsensitive)) {
        deliver({}, QStringLiteral("the age secret key is not an AGE-SECRET-KEY"));
        return;
    }
    if (!QFile::exists(path)) {
        deliver({}, QStringLiteral("no file at ") + path);
        return;
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("age"));
    if (tool.isEmpty()) {
        deliver({}, QStringLiteral("the age tool is not installed"));
        return;
    }
    auto key = std::make_shared<KeyFile>(secretKey);
    if (!key->error().isEmpty()) {
        deliver({}, key->error());
        return;
    }
    auto *process = new QProcess();
    auto finished = std::make_shared<bool>(false);
    // Holds a share of the key file, and the connections below hold copies of this closure, so the
    // file outlives decrypt's own scope.
    auto end = [process, key, finished, deliver](QString text, QString error) {
        // After a timeout the killed process can still report its exit; the flag turns that second
        // call into nothing.
        if (*finished)
            return;
        *finished = true;
        key->remove();
        process->deleteLater();
        deliver(text, error);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, end](QProcess::ProcessError e) {
        // Only a failed start is ended here, because no finished signal follows it. A crash does
        // emit finished and is handled there.
        if (e == QProcess::FailedToStart)
            end({}, QStringLiteral("cannot start age: ") + process->errorString());
    });
    QObject::connect(process, &QProcess::finished, process, [process, end](int code, QProcess::ExitStatus status) {
        const QByteArray out = process->readAllStandardOutput();
        if (status != QProcess::NormalExit || code != 0) {
            // age's messages name the file and the failure, never the key.
            const QString message = QString::fromUtf8(process->readAllStandardError()).trimmed();
            end({}, QStringLiteral("age could not decrypt the file: ")
                        + (message.isEmpty() ? QStringLiteral("exit code %1").arg(code) : message.section(u'\n', 0, 0)));
            return;
        }
        if (out.size() > maxOutput) {
            end({}, QStringLiteral("the decrypted file is too large"));
            return;
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoder works lazily: the conversion to QString does the decoding, so hasError()
        // means something only after this line.
        const QString text = utf8(out);
        if (utf8.hasError()) {
            end({}, QStringLiteral("the decrypted file is not UTF-8 text"));
            return;
        }
        end(text, {});
    });
    // The process is the timer's context, so the timeout is dropped once the process object is
    // deleted.
    QTimer::singleShot(timeoutMs, process, [process, end] {
        process->kill();
        end({}, QStringLiteral("age did not finish in time"));
    });
    process->setProgram(tool);
    process->setArguments({QStringLiteral("--decrypt"), QStringLiteral("--identity"), key->path(), path});
    // A tool that reads standard input gets end of file at once instead of waiting.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
}

} // namespace brannock::age
