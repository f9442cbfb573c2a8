/*
 * Turns a parsed legacy settings document into the current document plus rows for profiles,
 * scripts and rules, writing script and profile files on the way. One converter owns the document,
 * the growing rows and the id map for a single run: renamed sections come first, then scripts,
 * global rules and profiles, and last the current profile id. That order matters because a
 * reference is resolved only against ids already in the map. The free functions at the end wrap
 * the converter for blocking, background and home-folder use.
 */
#include "app/startup_data/migration/legacy_conversion.h"

#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/snowflake.h"
#include "app/common/tasks/background_tasks.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cerrno>

namespace legacy_conversion_detail {

// A value that is missing or null counts as absent, as the legacy writer
// left optional values either way.
const Json *presentAt(const Json &object, const char *key)
{
    // `find` gives `end()` on a value that is not an object, so such a value reads as one without
    // keys; callers that care check the kind first.
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Gives a copy, so the result can be assigned to another key of the same object even if that
// insertion moves its members.
Json valueOrNull(const Json &object, const char *key)
{
    const Json *value = presentAt(object, key);
    return value ? *value : Json(nullptr);
}

// Never returns, so callers use the value right after their check. `where` opens the phrase: "the
// key", "rules" and "a list" give: The legacy settings hold the key "rules" that is not a list.
[[noreturn]] void wrongKind(const QString &where, const char *key, const char *expected)
{
    throw LegacyDataError(QStringLiteral("The legacy settings hold %1 \"%2\" that is not %3")
                              .arg(where, QLatin1String(key), QLatin1String(expected)));
}

// An empty text is still a value: "" gives an optional holding an empty string, while a missing or
// null key gives nothing.
std::optional<QString> textAt(const Json &object, const char *key, const QString &where)
{
    const Json *value = presentAt(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongKind(where, key, "a text");
    return QString::fromStdString(value->get<std::string>());
}

// The map under `key`; null when absent. Raises when it is something else.
Json *objectAt(Json &object, const char *key, const QString &where)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    if (!it->is_object())
        wrongKind(where, key, "a map");
    // Points into `object`, so writes through it change the document. Adding a key to `object`
    // itself may leave the pointer dangling.
    return &*it;
}

// The list under `key`; an empty list when absent. Raises when it is
// something else.
Json listAt(const Json &object, const char *key, const QString &where)
{
    const Json *value = presentAt(object, key);
    if (!value)
        return Json::array();
    if (!value->is_array())
        wrongKind(where, key, "a list");
    // A copy: changes to the result do not reach the document, and later changes to the document
    // do not disturb a loop over it.
    return *value;
}

// Calls `visit` with each entry of the list under `key`, in place, so that
// the new ids can be written back. An absent list has no entries.
template <class F>
void forEachEntry(Json &object, const char *key, const QString &where, F &&visit)
{
    // Checked before `object[key]`, which would insert a null under a key that is missing.
    if (!presentAt(object, key))
        return;
    Json &list = object[key];
    if (!list.is_array())
        wrongKind(where, key, "a list");
    for (Json &entry : list)
        visit(entry);
}

// Needed before an entry's keys are read: a lookup in a text or a list finds nothing, so a
// malformed entry would pass for one that merely lacks its id.
void requireMap(const Json &entry, const QString &where)
{
    if (!entry.is_object())
        throw LegacyDataError(QStringLiteral("The legacy settings hold %1 that is not a map").arg(where));
}

// A legacy id names a file only when it is a plain name: no separator, no
// dots, nothing that could lead out of the profiles folder.
bool isPlainId(const QString &id)
{
    // "a-b_1" matches; "a.b", "../x" and an empty id do not. The static pattern is built once and
    // reused.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(id).hasMatch();
}

// Serves one run: `run()` moves the document, the rows and the ids out of the members, which
// leaves nothing to convert a second time.
class Converter
{
public:
    Converter(Json document, QString sourceRoot, QString targetRoot, LegacyIdMap ids)
        : _map(std::move(document))
        , _sourceRoot(std::move(sourceRoot))
        , _targetRoot(std::move(targetRoot))
        , _ids(std::move(ids))
    {
    }

    LegacyConversionResult run()
    {
        if (!_map.is_object())
            throw LegacyDataError(QStringLiteral("The legacy settings are not a map"));
        carrySections();
        convertScripts();
        forEachEntry(_map, "rules", QStringLiteral("the key"), [&](Json &entry) {
            // A rule from the top-level list gets no profile id, which sets it apart from the
            // rules added by a profile's overwrite section.
            _data.rules.append(convertRule(entry, std::nullopt, QStringLiteral("a rule")));
        });
        forEachEntry(_map, "profiles", QStringLiteral("the key"), [&](Json &entry) { convertProfile(entry); });

        // Resolved after the profiles, whose conversion puts their ids in the map. A missing,
        // non-text or unknown id becomes null instead of staying a legacy text.
        const std::optional<qint64> current = findText(valueOrNull(_map, "currentProfileId"));
        _map["currentProfileId"] = current ? Json(*current) : Json(nullptr);

        _data.configMap = JsonMap(std::move(_map));
        return LegacyConversionResult{std::move(_data), std::move(_ids)};
    }

private:
    // The sections that only changed their key, or a key inside them.
    void carrySections()
    {
        // The on/off value stood beside the section as "isAccessControl" and now goes inside it as
        // "enable". This comes before the copy into "vpnProps" below, or that copy would lack it.
        if (Json *accessControl = objectAt(_map, "accessControl", QStringLiteral("the key"))) {
            (*accessControl)["enable"] = valueOrNull(_map, "isAccessControl");
            if (Json *vpn = objectAt(_map, "vpnProps", QStringLiteral("the key")))
                (*vpn)["accessControl"] = *accessControl;
        }
        // Runs even without a top-level "accessControl": the VPN section's own "accessControl" is
        // then carried over, or null when it has none.
        if (Json *vpn = objectAt(_map, "vpnProps", QStringLiteral("the key")))
            (*vpn)["accessControlProps"] = valueOrNull(*vpn, "accessControl");

        // Assigned in any case, so "davProps" becomes null when the document has no "dav",
        // replacing a value already there.
        _map["davProps"] = valueOrNull(_map, "dav");

        Json *legacyApp = objectAt(_map, "appSetting", QStringLiteral("the key"));
        // Edits a copy, so "appSetting" keeps its old content. Without that section the result is
        // a map holding only a null "restoreStrategy".
        Json app = legacyApp ? *legacyApp : Json::object();
        app["restoreStrategy"] = valueOrNull(app, "recoveryStrategy");
        _map["appSettingProps"] = std::move(app);

        _map["proxiesStyleProps"] = valueOrNull(_map, "proxiesStyle");
    }

    void convertScripts()
    {
        // The top-level list wins; the one inside "scriptProps" is read only when the first is
        // absent or empty. The two are never merged.
        Json scripts = listAt(_map, "scripts", QStringLiteral("the key"));
        if (scripts.empty()) {
            if (const Json *props = presentAt(_map, "scriptProps"); props && props->is_object())
                scripts = listAt(*props, "scripts", QStringLiteral("the script settings' key"));
        }
        for (const Json &entry : scripts) {
            const QString where = QStringLiteral("a script's key");
            requireMap(entry, QStringLiteral("a script"));
            const std::optional<QString> legacyId = textAt(entry, "id", where);
            const std::optional<QString> content = textAt(entry, "content", where);
            const std::optional<QString> label = textAt(entry, "label", where);
            // An incomplete script is dropped before it gets an id, so a script that is skipped
            // adds nothing to the map for profiles to refer to.
            if (!legacyId || !content || !label)
                continue;
            const qint64 id = _ids.map(*legacyId);
            // Written before the row is added, so a failed write raises without leaving a row for
            // a script that has no file. The name comes from the new id, not from the legacy text.
            fileops::writeFileAtomicallyNow(apppath::getScriptPath(_targetRoot, id), content->toUtf8());
            _data.scripts.append(Script{.id = id, .label = *label, .lastUpdateTime = QDateTime::currentDateTime()});
        }
    }

    // Maps the entry's id, writes the new id back and gives the parsed rule.
    Rule convertRule(Json &entry, std::optional<qint64> profileId, const QString &what)
    {
        requireMap(entry, what);
        const QString where = what + QStringLiteral("'s key");
        const std::optional<QString> legacyId = textAt(entry, "id", where);
        // Stricter than for scripts and profiles, which are skipped without an id: a rule lacking
        // one ends the whole conversion.
        if (!legacyId)
            wrongKind(where, "id", "a text");
        const qint64 id = _ids.map(*legacyId);
        entry["id"] = id;
        // A missing "value" is parsed as an empty line, while one that is not a text raises.
        const QString line = textAt(entry, "value", where).value_or(QString());
        return Rule::parse(line, id).copyWith([&](Rule &r) { r.profileId = profileId; });
    }

    // Order matters: the id, the overwrite section and the type are written into the JSON first,
    // because the row is then parsed from that same JSON.
    void convertProfile(Json &profile)
    {
        const QString where = QStringLiteral("a profile's key");
        requireMap(profile, QStringLiteral("a profile"));
        const std::optional<QString> legacyId = textAt(profile, "id", where);
        // Gives no row and copies no file, but the entry itself stays in the document.
        if (!legacyId)
            return;
        const qint64 id = _ids.map(*legacyId);
        profile["id"] = id;

        // Only tests that the section is present and is a map; the pointer is dropped because
        // `convertOverwrite` works on its own copy.
        if (objectAt(profile, "overwrite", where))
            convertOverwrite(profile, id);

        const Json *url = presentAt(profile, "url");
        // A missing, null, non-text or empty "url" makes the profile a "file"; any text that is
        // not empty makes it a "url".
        const bool remote = url && url->is_string() && !url->get<std::string>().empty();
        profile["type"] = remote ? "url" : "file";

        // Takes the legacy id from the local variable, as `profile["id"]` already holds the new
        // one. It stands outside the `try`, so file errors keep their own type.
        copyProfileFile(*legacyId, id);
        try {
            _data.profiles.append(Profile::fromJson(profile));
        } catch (const std::exception &e) {
            throw LegacyDataError(QStringLiteral("The legacy profile %1 cannot be read: %2")
                                      .arg(*legacyId, QString::fromUtf8(e.what())));
        }
    }

    // Reads the overwrite section, then writes into the profile: a key added
    // to the profile may move the section in memory.
    void convertOverwrite(Json &profile, qint64 profileId)
    {
        const QString where = QStringLiteral("a profile's overwrite key");
        // The rule ids are rewritten inside this copy, so it has to be stored back at the end or
        // the document would keep the legacy texts.
        Json overwrite = profile["overwrite"];
        if (Json *standard = objectAt(overwrite, "standardOverwrite", where)) {
            forEachEntry(*standard, "addedRules", where, [&](Json &entry) {
                _data.rules.append(convertRule(entry, profileId, QStringLiteral("an added rule")));
            });
            // Only ids met so far can be resolved: global rules, and added
            // rules of this or an earlier profile.
            for (const Json &ruleId : listAt(*standard, "disabledRuleIds", where)) {
                // Unknown ids are dropped: with only "a" met, the list ["a", "x"] gives one row.
                if (const std::optional<qint64> mapped = findText(ruleId))
                    _data.disabledRules.append(DisabledRule{.profileId = profileId, .ruleId = *mapped});
            }
        }
        // Scripts were converted before any profile, so their ids can be found here. Without this
        // section the profile's "scriptId" is left untouched.
        if (const Json *script = objectAt(overwrite, "scriptOverwrite", where)) {
            const std::optional<qint64> mapped = findText(valueOrNull(*script, "scriptId"));
            profile["scriptId"] = mapped ? Json(*mapped) : Json(nullptr);
        }
        // Only the exact text "script" selects the script kind; a missing, null or other value
        // falls back to "standard".
        profile["extendType"] = valueOrNull(overwrite, "type") == "script" ? "script" : "standard";
        profile["overwrite"] = std::move(overwrite);
    }

    // The new id of a legacy id; nothing for a value that is not a text or
    // an id never met.
    std::optional<qint64> findText(const Json &legacyId) const
    {
        // Looks up without adding, unlike `map`, so a reference to a record that does not exist
        // never creates an id.
        if (!legacyId.is_string())
            return std::nullopt;
        return _ids.find(QString::fromStdString(legacyId.get<std::string>()));
    }

    // The legacy file goes to its new name through an atomic copy. An id
    // that is not a plain name is never joined into a path, and a missing
    // file is skipped: the profile stays, without a file.
    void copyProfileFile(const QString &legacyId, qint64 id)
    {
        if (!isPlainId(legacyId)) {
            commonPrint().log(QStringLiteral("legacy profile id is not a plain name, its file is not copied: ")
                                  + legacyId,
                              LogLevel::warning);
            return;
        }
        // With legacy id "abc" and new id 7, "abc.yaml" in the source profiles folder is copied to
        // the target path for 7.
        const QString source = apppath::profilesPath(_sourceRoot) + u'/' + legacyId + QStringLiteral(".yaml");
        try {
            fileops::copyFileAtomicallyNow(source, apppath::getProfilePath(_targetRoot, id));
        } catch (const FileSystemException &e) {
            // Skips only a missing source. ENOENT for another path, such as the target's, and
            // every other error are passed on. The comparison relies on the exception carrying the
            // path as it was given.
            if (e.osError() != ENOENT || e.path() != source)
                throw;
        }
    }

    // Edited in place through the whole run, then moved into the result as the current document.
    Json _map;
    QString _sourceRoot;
    QString _targetRoot;
    // May start with ids from an earlier conversion and grows as records are met.
    LegacyIdMap _ids;
    MigrationData _data;
};

} // namespace legacy_conversion_detail

LegacyIdMap::LegacyIdMap(QHash<QString, qint64> known)
    : _ids(std::move(known))
{
}

// Records the new id before returning it, so a script and a rule that share the text "a" also
// share one number.
qint64 LegacyIdMap::map(const QString &legacyId)
{
    const auto known = _ids.constFind(legacyId);
    if (known != _ids.cend())
        return *known;
    const qint64 id = Snowflake::shared().id();
    _ids.insert(legacyId, id);
    return id;
}

std::optional<qint64> LegacyIdMap::find(const QString &legacyId) const
{
    const auto known = _ids.constFind(legacyId);
    if (known == _ids.cend())
        return std::nullopt;
    return *known;
}

// Starts with no known ids and discards those it gives, so a second call on the same document
// names its rows and files anew.
MigrationData migrateLegacyConfigNow(Json document, const QString &sourceRoot, const QString &targetRoot)
{
    return migrateLegacyConfigNow(std::move(document), sourceRoot, targetRoot, LegacyIdMap()).data;
}

LegacyConversionResult migrateLegacyConfigNow(Json document, const QString &sourceRoot, const QString &targetRoot,
                                              LegacyIdMap ids)
{
    return legacy_conversion_detail::Converter(std::move(document), sourceRoot, targetRoot, std::move(ids)).run();
}

// Never raises: a section of the wrong kind counts as holding nothing here, and the conversion
// reports it. Entries are not inspected, so a list holding one incomplete script still gives true.
bool legacyDocumentHoldsRows(const Json &document)
{
    const auto holdsEntries = [](const Json &object, const char *key) {
        if (!object.is_object())
            return false;
        const auto it = object.find(key);
        return it != object.end() && it->is_array() && !it->empty();
    };
    // `end()` stands for "no section" when the document is not a map, which keeps the last test
    // below from dereferencing it.
    const auto props = document.is_object() ? document.find("scriptProps") : document.end();
    return holdsEntries(document, "scripts") || holdsEntries(document, "rules") || holdsEntries(document, "profiles")
        || (props != document.end() && holdsEntries(*props, "scripts"));
}

// The parameters are taken by value because a coroutine can outlive the caller's temporaries while
// it is suspended.
QCoro::Task<LegacyConversionResult> migrateLegacyConfig(Json document, QString sourceRoot, QString targetRoot,
                                                        LegacyIdMap ids)
{
    // The typed pointer picks the overload with four parameters; the bare name of an overloaded
    // function could not be deduced by the job template.
    LegacyConversionResult (*const convert)(Json, const QString &, const QString &, LegacyIdMap) =
        &migrateLegacyConfigNow;
    co_return co_await runBackgroundJob(convert, std::move(document), std::move(sourceRoot), std::move(targetRoot),
                                        std::move(ids));
}

QCoro::Task<LegacyConversionResult> oldToNowTask(Json document, LegacyIdMap ids)
{
    const QString home = co_await appPath().homeDirPath();
    co_return co_await migrateLegacyConfig(std::move(document), home, home, std::move(ids));
}
