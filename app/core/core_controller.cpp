/*
 * Puts a coroutine front on the core's method interface and its lifecycle control. Most calls go
 * straight through; the rest prepare files before the core sees them or reshape its answers.
 * Start-up makes the home folder, then fills in missing geo data, then initializes the core.
 * Profile checks pass through temporary files and may rewrite the profile, with an empty message
 * meaning that the core accepted it. Where cleanup or a second job must still be awaited, a
 * failure is kept as an exception pointer and raised afterwards.
 */
#include "app/core/core_controller.h"

#include "app/common/files/age_secret_key_required.h"
#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/system/system.h"
#include "app/common/tasks/background_tasks.h"
#include "app/core/completion.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringTokenizer>

#include <optional>

namespace core_controller_detail {

// The parameters are taken by value because the coroutine's frame has to own them while it is
// suspended; a reference could outlive the caller's object.
QCoro::Task<> writeBytesAtomically(QString path, QByteArray bytes)
{
    co_await runBackgroundJob(&fileops::writeFileAtomicallyNow, std::move(path), std::move(bytes));
}

// A line such as "ss://..." or "vmess://...": a URI scheme, "://" and more.
bool isLinkLine(QStringView line)
{
    const qsizetype separator = line.indexOf(u"://");
    if (separator <= 0 || separator + 3 >= line.size())
        return false;
    const auto isAsciiLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    // A scheme starts with a letter; digits, "+", "-" and "." count only after that. The line is
    // not empty here, since the separator was found past position 0.
    if (!isAsciiLetter(line.front()))
        return false;
    for (const QChar c : line.first(separator)) {
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

// At least one line, and every line that is not blank is a link.
bool isPlainLinks(const QByteArray &content)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(content);
    // The error flag is set by the decoding above, so it can be read only after it. Bytes that are
    // not valid UTF-8 rule the content out as a text of links.
    if (utf8.hasError())
        return false;
    // Stays false for an empty file or one of blank lines only, which would otherwise pass because
    // no line was refused.
    bool any = false;
    for (const QStringView line : QStringTokenizer(text, u'\n')) {
        // Trimming also takes off the "\r" that a CRLF line end leaves after the split at "\n".
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!isLinkLine(trimmed))
            return false;
        any = true;
    }
    return any;
}

// The bytes of a Base64 text (standard or URL alphabet, padded or not,
// wrapped or not); none when the content is anything else.
std::optional<QByteArray> base64Body(const QByteArray &content)
{
    QByteArray compact;
    compact.reserve(content.size());
    bool urlAlphabet = false;
    for (const char c : content) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        const bool standard = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                              || c == '/' || c == '=';
        // One "-" or "_" selects the URL alphabet for the whole text. A text that mixes these with
        // "+" or "/" then fails in the strict decoding below.
        if (c == '-' || c == '_')
            urlAlphabet = true;
        else if (!standard)
            return std::nullopt;
        compact.append(c);
    }
    if (compact.isEmpty())
        return std::nullopt;
    // Padding is optional in the input, so it is filled up to a multiple of four: "YWI" becomes
    // "YWI=", which decodes to "ab".
    while (compact.size() % 4 != 0)
        compact.append('=');
    const auto alphabet = urlAlphabet ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding;
    // Without the abort option Qt skips characters it cannot decode and still returns bytes, so a
    // broken text would pass for a good one.
    auto decoded = QByteArray::fromBase64Encoding(compact, alphabet | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

// Whether the file is a text of share links, plain or in Base64: the one
// kind of content the core is asked to turn into proxies. Unreadable: no.
bool holdsShareLinks(const QString &path)
{
    // Reads the whole file and blocks meanwhile, which is why validatePlainProfile runs this as a
    // background job.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    if (isPlainLinks(content))
        return true;
    // Decoding alone proves little, since a plain word such as "abcd" is also valid Base64. The
    // decoded bytes must pass the same link test as a plain file.
    const std::optional<QByteArray> decoded = base64Body(content);
    return decoded && isPlainLinks(*decoded);
}

// Awaits `task`; its failure is kept in `first` unless an earlier one is.
QCoro::Task<> awaitKeepingFirstFailure(QCoro::Task<> task, std::exception_ptr &first)
{
    // A failure of `task` does not leave this coroutine, so callers can go on to their own
    // rethrow. `first` is a reference into the caller's frame and must live until this task ends;
    // the callers here await it at once.
    try {
        co_await task;
    } catch (...) {
        if (!first)
            first = std::current_exception();
    }
}

} // namespace core_controller_detail

using namespace core_controller_detail;

const QStringList &CoreController::geoDataFileNames()
{
    return apppath::geoDataFileNames();
}

QByteArray CoreController::readBundleAsset(const QString &name)
{
    // The ":/" prefix addresses Qt's resource system, so the asset is compiled into the
    // application. A missing one raises instead of giving empty bytes, which initGeo would write
    // out as a geo file.
    QFile file(QStringLiteral(":/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw MessageException(QStringLiteral("The application has no asset %1").arg(name));
    return file.readAll();
}

CoreController::CoreController(std::shared_ptr<CoreHandlerInterface> methods,
                               std::shared_ptr<CoreLifecycleControl> lifecycle, AssetReader assets)
    : _interface(std::move(methods))
    , _lifecycle(std::move(lifecycle))
    , _assets(std::move(assets))
{
}

// One service object fills both roles, and the two members share its ownership.
CoreController::CoreController(std::shared_ptr<CoreService> service)
    : CoreController(service, service)
{
}

QCoro::Task<> CoreController::ensureHomeDir()
{
    const QString home = co_await appPath().homeDirPath();
    // A folder that exists already is not remade, but the access grant below is made on each call.
    if (!QFileInfo(home).isDir())
        fileops::makeOwnerOnlyDirs(home);
    co_await system().grantHomeDirAccess(home);
}

QCoro::Task<> CoreController::initGeo()
{
    // The copy lives in this coroutine's frame, so the loop does not go back to the controller's
    // member after a suspension.
    const AssetReader assets = _assets;
    std::exception_ptr failure;
    try {
        const QString home = co_await appPath().homeDirPath();
        for (const QString &name : geoDataFileNames()) {
            const QString target = apppath::geoDataPath(home, name);
            // Only existence is checked, so a file already there is kept whatever it holds. After
            // a failure halfway, the next call skips the files written so far and goes on with the
            // missing ones.
            if (QFileInfo::exists(target))
                continue;
            // Written beside the target and renamed over it, so the core
            // never finds a partial file.
            co_await writeBytesAtomically(target, assets(QStringLiteral("assets/data/") + name));
        }
    } catch (...) {
        // The first failure ends the loop. It is logged and raised again below, so init stops
        // before it reaches the core.
        failure = std::current_exception();
    }
    if (failure) {
        commonPrint().log(QStringLiteral("Failed to initialize geo data: ") + compactError(failure), LogLevel::error);
        std::rethrow_exception(failure);
    }
}

QCoro::Task<bool> CoreController::init(qint64 version)
{
    // Sharing ownership keeps the interface alive through the awaits that follow. Their order
    // matters: the geo data is written into the home folder, and the core is told of that folder
    // last.
    const auto methods = _interface;
    co_await ensureHomeDir();
    co_await initGeo();
    const QString home = co_await appPath().homeDirPath();
    const InitParams params{.homeDir = home, .version = version};
    co_return co_await methods->init(params);
}

QCoro::Task<bool> CoreController::isInit()
{
    // Not a coroutine: the interface's own task is handed to the caller, so no extra frame is made
    // and a failure arrives when the caller awaits it. The other plain forwarding methods work the
    // same way.
    return _interface->isInit();
}

QCoro::Task<CoreLifecycleResult> CoreController::start()
{
    return _lifecycle->start();
}

QCoro::Task<CoreLifecycleResult> CoreController::restart()
{
    return _lifecycle->restart();
}

QCoro::Task<CoreLifecycleResult> CoreController::close()
{
    return _lifecycle->close();
}

QCoro::Task<QList<Group>> CoreController::getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                                           OrderedMap<QString, QString> selectedMap,
                                                           ProxiesSortType sortType)
{
    // The arguments were taken by value so that they survive this suspension; they are moved into
    // the state only once the proxies have arrived.
    ProxiesData proxies = co_await _interface->getProxies();
    ComputeGroupsState state{.proxiesData = std::move(proxies),
                             .sortType = sortType,
                             .delayMap = std::move(delayMap),
                             .selectedMap = std::move(selectedMap),
                             .defaultTestUrl = std::move(defaultTestUrl)};
    co_return co_await toGroupsTask(std::move(state));
}

QCoro::Task<std::optional<Delay>> CoreController::getDelay(QString testUrl, QString proxyName)
{
    return _interface->asyncTestDelay(std::move(testUrl), std::move(proxyName));
}

QCoro::Task<ChangeProxyResult> CoreController::changeProxy(ChangeProxyParams params)
{
    return _interface->changeProxy(std::move(params));
}

// The core's answer is dropped but still awaited, so the request has ended when this task ends,
// and an exception from it still reaches the caller. The two methods after this one do the same.
QCoro::Task<> CoreController::resetConnections()
{
    (void)co_await _interface->resetConnections();
}

QCoro::Task<> CoreController::closeConnections()
{
    (void)co_await _interface->closeConnections();
}

QCoro::Task<> CoreController::closeConnection(QString id)
{
    (void)co_await _interface->closeConnection(std::move(id));
}

QCoro::Task<Traffic> CoreController::getTraffic(bool onlyStatisticsProxy)
{
    return _interface->getTraffic(onlyStatisticsProxy);
}

QCoro::Task<Traffic> CoreController::getTotalTraffic(bool onlyStatisticsProxy)
{
    return _interface->getTotalTraffic(onlyStatisticsProxy);
}

// A dropped task runs on to its end; these never raise.
void CoreController::resetTraffic()
{
    (void)_interface->resetTraffic();
}

// Returns without waiting for the core, so the caller cannot tell from here when logging has
// begun.
void CoreController::startLog()
{
    (void)_interface->startLog();
}

void CoreController::stopLog()
{
    (void)_interface->stopLog();
}

QCoro::Task<bool> CoreController::startListener()
{
    return _interface->startListener();
}

QCoro::Task<bool> CoreController::stopListener()
{
    return _interface->stopListener();
}

// Has the file checked as it stands, without the decryption and link conversion that
// validateProfile adds.
QCoro::Task<QString> CoreController::validateConfig(QString path)
{
    return _interface->validateConfig(std::move(path));
}

QCoro::Task<QString> CoreController::validateProfile(QString path, QString ageSecretKey)
{
    const auto methods = _interface;
    if (!co_await isAgeEncrypted(path))
        co_return co_await validatePlainProfile(methods, std::move(path));
    // Raised before the temporary file is made, so there is nothing to clean up on this path.
    if (ageSecretKey.isEmpty())
        throw AgeSecretKeyRequiredException();

    // The decrypted text is checked in a file of its own in the private
    // temporary folder, removed on every path; only an accepted text
    // replaces the encrypted one.
    const QString decryptedPath = co_await appPath().createTempFile();
    QString message;
    // C++ does not allow co_await inside a catch handler, so the failure is carried out of the try
    // block and the file is deleted after it.
    std::exception_ptr failure;
    try {
        const QString decrypted = co_await methods->decryptConfig(path, ageSecretKey);
        if (decrypted.isEmpty())
            throw MessageException(QStringLiteral("Decrypting the profile gave no content; the file was left as it was"));
        co_await safeWriteAsString(decryptedPath, decrypted);
        // This check may rewrite the temporary file, turning share links into a configuration.
        // What is copied over the profile below is then that configuration and not the decrypted
        // links.
        message = co_await validatePlainProfile(methods, decryptedPath);
        if (message.isEmpty())
            co_await copyFileAtomically(decryptedPath, path);
    } catch (...) {
        failure = std::current_exception();
    }
    // An earlier failure wins over a failed delete; a failed delete alone is still raised.
    co_await awaitKeepingFirstFailure(safeDelete(decryptedPath), failure);
    if (failure)
        std::rethrow_exception(failure);
    co_return message;
}

QCoro::Task<QString> CoreController::validatePlainProfile(std::shared_ptr<CoreHandlerInterface> methods, QString path)
{
    // An empty message means accepted, and such a file is left untouched.
    const QString message = co_await methods->validateConfig(path);
    if (message.isEmpty())
        co_return message;
    // Only a text of share links is turned into proxies. Any other refused
    // file, a configuration above all, stays refused with the core's reason:
    // converting it would keep its proxies and drop its groups and rules.
    const bool links = co_await runBackgroundJob(&holdsShareLinks, path);
    if (!links)
        co_return message;
    QList<JsonMap> proxies;
    try {
        proxies = co_await methods->convertProxies(path);
    } catch (...) {
        // The first message says more than a failed conversion.
        proxies.clear();
    }
    // An empty list stands both for a conversion that raised and for one that found nothing.
    // Either way the file keeps its content and the core's first reason is returned.
    if (proxies.isEmpty())
        co_return message;
    Json configuration = Json::object();
    // `list` refers into `configuration`, so it must not be used once that has been moved into the
    // encoder below.
    Json &list = configuration["proxies"] = Json::array();
    for (const JsonMap &proxy : proxies)
        list.push_back(proxy.json());
    const QString yaml = co_await encodeYamlTask(std::move(configuration));
    // The links in the file are replaced by YAML whose one top-level key is "proxies".
    co_await writeAsStringAtomically(path, yaml);
    // The new content needs a verdict of its own, so the message returned here is about the YAML
    // and no longer about the links.
    co_return co_await methods->validateConfig(path);
}

QCoro::Task<QString> CoreController::validateConfigWithData(QString text)
{
    const auto methods = _interface;
    const QString path = co_await appPath().createTempFile();
    QString message;
    std::exception_ptr failure;
    try {
        // Written inside the try block, so that a failed write also reaches the delete below.
        co_await safeWriteAsString(path, std::move(text));
        message = co_await methods->validateConfig(path);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await awaitKeepingFirstFailure(safeDelete(path), failure);
    if (failure)
        std::rethrow_exception(failure);
    co_return message;
}

QCoro::Task<QList<QString>> CoreController::validateProxies(QList<JsonMap> proxies)
{
    // Nothing to check, so the core is not asked. The three list methods after this one answer an
    // empty list in the same way.
    if (proxies.isEmpty())
        co_return QList<QString>();
    co_return co_await _interface->validateProxies(std::move(proxies));
}

QCoro::Task<QList<QString>> CoreController::validateFilters(QList<QString> filters)
{
    if (filters.isEmpty())
        co_return QList<QString>();
    co_return co_await _interface->validateFilters(std::move(filters));
}

QCoro::Task<QList<QString>> CoreController::encodeShareLinks(QList<JsonMap> proxies)
{
    if (proxies.isEmpty())
        co_return QList<QString>();
    co_return co_await _interface->encodeShareLinks(std::move(proxies));
}

QCoro::Task<QList<QList<JsonMap>>> CoreController::decodeShareLinks(QList<QString> links)
{
    if (links.isEmpty())
        co_return QList<QList<JsonMap>>();
    co_return co_await _interface->decodeShareLinks(std::move(links));
}

QCoro::Task<JsonMap> CoreController::getConfig(qint64 profileId)
{
    const QString path = co_await appPath().getProfilePath(profileId);
    co_return co_await _readConfig(path);
}

QCoro::Task<JsonMap> CoreController::getAppliedConfig()
{
    const QString path = co_await appPath().configFilePath();
    co_return co_await _readConfig(path);
}

QCoro::Task<JsonMap> CoreController::_readConfig(QString path)
{
    const JsonMap answer = co_await _interface->getConfig(std::move(path));
    Json configuration = answer.json();
    // Starts as null, so an answer without "rule" ends up with "rules" set to null, and readers
    // find that key in both cases.
    Json rules;
    if (const auto rule = configuration.find("rule"); rule != configuration.end()) {
        // Taken out before the erase, which ends the iterator's validity. An answer {"mode":
        // "rule", "rule": ["a"]} becomes {"mode": "rule", "rules": ["a"]}.
        rules = std::move(*rule);
        configuration.erase(rule);
    }
    configuration["rules"] = std::move(rules);
    co_return JsonMap(std::move(configuration));
}

QCoro::Task<QString> CoreController::updateConfig(UpdateParams params)
{
    return _interface->updateConfig(std::move(params));
}

QCoro::Task<QString> CoreController::setupConfig(SetupParams params, SideJob alongside)
{
    // Without a side job the call needs no slots and its failure passes straight to the caller.
    if (!alongside)
        co_return co_await _interface->setupConfig(std::move(params));
    // settleFrom gets copies of these slots that share their state. QCoro tasks run as soon as
    // they are called, so the core call and the side job are both under way before the first wait,
    // and their failures are kept in the slots instead of being lost with the dropped tasks.
    const Completion<QString> call;
    const Completion<> side;
    (void)settleFrom(_interface->setupConfig(std::move(params)), call);
    (void)settleFrom(alongside(), side);
    QString message;
    std::exception_ptr failure;
    try {
        message = co_await call.wait();
    } catch (...) {
        // Kept and not raised yet, because the side job must have ended before this task does;
        // `alongside` and what it holds live in this frame.
        failure = std::current_exception();
    }
    // When both fail, the failure of the core call is the one raised. A failed side job alone also
    // raises, and the core's message is then not returned.
    co_await awaitKeepingFirstFailure(side.wait(), failure);
    if (failure)
        std::rethrow_exception(failure);
    co_return message;
}

QCoro::Task<std::pair<RuleProviderBehavior, RuleProviderFormat>> CoreController::compileRuleSet(QString name,
                                                                                               QString url)
{
    // Arguments are taken by value and moved on, so no reference to a caller's string is kept
    // here.
    return _interface->compileRuleSet(std::move(name), std::move(url));
}

QCoro::Task<QString> CoreController::dumpRuleSet(QString path)
{
    return _interface->dumpRuleSet(std::move(path));
}

QCoro::Task<QList<ExternalProvider>> CoreController::getExternalProviders()
{
    return _interface->getExternalProviders();
}

QCoro::Task<std::optional<ExternalProvider>> CoreController::getExternalProvider(QString name)
{
    return _interface->getExternalProvider(std::move(name));
}

QCoro::Task<QString> CoreController::updateExternalProvider(QString name)
{
    return _interface->updateExternalProvider(std::move(name));
}

QCoro::Task<QString> CoreController::sideLoadExternalProvider(QString data, QString providerName)
{
    return _interface->sideLoadExternalProvider(std::move(data), std::move(providerName));
}

QCoro::Task<QString> CoreController::updateGeoData(QString name)
{
    return _interface->updateGeoData(std::move(name));
}

QCoro::Task<QList<TrackerInfo>> CoreController::getConnections()
{
    return _interface->getConnections();
}

QCoro::Task<qint64> CoreController::getConnectionCount()
{
    return _interface->getConnectionCount();
}

QCoro::Task<std::optional<CoreMemoryStats>> CoreController::getMemoryStats()
{
    return _interface->getMemoryStats();
}

// Ends once the core has answered; the answer itself is not passed on.
QCoro::Task<> CoreController::requestGc()
{
    (void)co_await _interface->forceGc();
}

QCoro::Task<> CoreController::crash()
{
    (void)co_await _interface->crash();
}

QCoro::Task<QString> CoreController::clearEffect(qint64 profileId)
{
    return _interface->clearEffect(profileId);
}

QCoro::Task<std::optional<RouteSnapshot>> CoreController::watchRoute(bool enable)
{
    return _interface->watchRoute(enable);
}

QCoro::Task<std::optional<OutboundIpResult>> CoreController::outboundIp(OutboundIpParams params)
{
    return _interface->outboundIp(std::move(params));
}

QCoro::Task<QList<ServiceCheckItem>> CoreController::serviceCheck(ServiceCheckParams params)
{
    return _interface->serviceCheck(std::move(params));
}

CoreController &coreController()
{
    // Built on the first call, and C++ guarantees that this happens once even when threads race
    // for it. Later calls get the same controller, so coreService() is asked only that one time.
    static CoreController controller(coreService());
    return controller;
}
