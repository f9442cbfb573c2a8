// Methods that read files and definitions: validation, decryption,
// conversion to proxies, share links and rule sets.

#include "external/brannock-core/age_decrypt.h"
#include "external/brannock-core/args.h"
#include "external/brannock-core/core.h"
#include "external/brannock-core/downloader.h"
#include "external/brannock-core/rpc.h"
#include "external/brannock-core/rule_sets.h"
#include "external/brannock-core/share_links.h"
#include "external/brannock-core/yaml_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace brannock {

namespace {

// Applies to local files and to rule set downloads alike.
constexpr qint64 maxFileSize = 32 * 1024 * 1024;

// Failure is thrown as a MethodError, and the size is checked before anything is loaded.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MethodError(QStringLiteral("file_unreadable"),
                          QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    if (file.size() > maxFileSize)
        throw MethodError(QStringLiteral("file_unreadable"), QStringLiteral("%1 is too large").arg(path));
    return file.readAll();
}

// An empty result means the file is valid; otherwise it is the message of the YAML parser or the
// configuration reader. While no home directory is set, the file's own directory takes its place.
QString validate(const Core &core, const QString &path)
{
    try {
        const Json document = parseYamlFile(path);
        (void)readConfig(document, core.homeDir.isEmpty() ? QFileInfo(path).absolutePath() : core.homeDir);
    } catch (const YamlError &e) {
        return QString::fromUtf8(e.what());
    } catch (const ConfigError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

MethodError ruleSetFailure(const RuleSetError &e)
{
    return MethodError(e.code(), QString::fromUtf8(e.what()));
}

// Reads the stored rule set and answers with its behavior and format. Both errors are caught here,
// because after a download this runs from a callback, when the registered handler has returned and
// cannot pass an exception on.
void compile(Core &core, const QString &path, const Reply &reply)
{
    try {
        const RuleSet set = readRuleSet(readFile(path));
        reply.ok({{"behavior", set.behavior.toStdString()}, {"format", set.format.toStdString()}});
    } catch (const RuleSetError &e) {
        reply.fail(ruleSetFailure(e));
    } catch (const MethodError &e) {
        reply.fail(e);
    }
    (void)core;
}

// Answers a list with one item per input item.
template<typename F>
Json each(const Json &arguments, F f)
{
    // An item's result sits at the item's index: for three filters of which the second is
    // malformed, the answer is empty text, a message, empty text.
    Json out = Json::array();
    for (const Json &item : args::list(arguments))
        out.push_back(f(item));
    return out;
}

} // namespace

// The handlers hold the core by reference, so none of them may run after it is destroyed. Bad
// arguments and unreadable files can leave a handler as exceptions while it runs; work that
// finishes later answers through its own copy of `reply`.
void registerFileMethods(Dispatcher &d, Core &core)
{
    d.add("validateConfig", [&core](const Json &arguments, const Reply &reply) {
        // An invalid file is still a successful call, with the message as its result.
        reply.ok(validate(core, args::text(arguments)).toStdString());
    });
    d.add("decryptConfig", [&core](const Json &arguments, const Reply &reply) {
        const Json &params = args::object(arguments);
        const QString path = args::text(params, "path");
        const QString key = args::text(params, "age-secret-key");
        // The answer comes through the callback, so `reply` is captured by value to outlast this
        // handler.
        age::decrypt(path, key, &core, [reply](const QString &text, const QString &error) {
            if (!error.isEmpty())
                reply.fail(QStringLiteral("decrypt_failed"), error);
            else
                reply.ok(text.toStdString());
        });
    });
    d.add("validateProxies", [](const Json &arguments, const Reply &reply) {
        reply.ok(each(arguments, [](const Json &proxy) { return checkProxy(proxy).toStdString(); }));
    });
    d.add("validateFilters", [](const Json &arguments, const Reply &reply) {
        reply.ok(each(arguments, [](const Json &filter) -> std::string {
            if (!filter.is_string())
                return "a filter must be text";
            // Only the syntax is tested: `a(b` gives an error text, `a.b` the empty text.
            const QRegularExpression re(toText(filter));
            return re.isValid() ? std::string() : re.errorString().toStdString();
        }));
    });
    d.add("convertProxies", [](const Json &arguments, const Reply &reply) {
        reply.ok(sharelinks::convertContent(readFile(args::text(arguments))));
    });
    d.add("encodeShareLinks", [](const Json &arguments, const Reply &reply) {
        reply.ok(each(arguments, [](const Json &proxy) { return sharelinks::encode(proxy).toStdString(); }));
    });
    d.add("decodeShareLinks", [](const Json &arguments, const Reply &reply) {
        // An item that is not text yields an empty array, so the results after it keep their
        // index.
        reply.ok(each(arguments, [](const Json &link) {
            return link.is_string() ? sharelinks::decode(toText(link)) : Json::array();
        }));
    });
    d.add("compileRuleSet", [&core](const Json &arguments, const Reply &reply) {
        const Json &params = args::object(arguments);
        const QString name = args::text(params, "name");
        const QString url = args::optionalText(params, "url");
        // The name is joined to the rules directory below; a separator or `..` could lead outside
        // it.
        if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
            throw invalidArguments(QStringLiteral("\"name\" must be a plain file name"));
        if (!core.initialised)
            throw MethodError(QStringLiteral("not_initialised"), QStringLiteral("the core is not initialised"));
        const QString path = QDir(core.homeDir).filePath(QStringLiteral("providers/rules/") + name);
        // Without a URL the file has to be in the rules directory already.
        if (url.isEmpty()) {
            compile(core, path, reply);
            return;
        }
        core.downloader().get(QUrl(url), core.config.globalUa, 60000, maxFileSize, &core,
                              [&core, path, reply](const Download &result) {
                                  if (!result.error.isEmpty()) {
                                      reply.fail(QStringLiteral("download_failed"), result.error);
                                      return;
                                  }
                                  // The body is written first and compile() reads it back, so a
                                  // download and a stored file take the same path and the answer
                                  // describes what is on disk.
                                  const QString written = writeFileAtomically(path, result.body);
                                  if (!written.isEmpty()) {
                                      reply.fail(QStringLiteral("file_unwritable"), written);
                                      return;
                                  }
                                  compile(core, path, reply);
                              });
    });
    d.add("dumpRuleSet", [](const Json &arguments, const Reply &reply) {
        // A rule set error is turned into a reply with its own code here; a MethodError from
        // readFile() passes through to the caller.
        try {
            reply.ok(ruleSetText(readRuleSet(readFile(args::text(arguments)))).toStdString());
        } catch (const RuleSetError &e) {
            reply.fail(ruleSetFailure(e));
        }
    });
}

} // namespace brannock
