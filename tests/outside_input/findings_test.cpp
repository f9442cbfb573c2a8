// Every minimal input that once got past a reader of outside input, replayed
// through that reader from the table beside the inputs
// (tests/data/outside-input/findings.tsv: file, reader, outcome), so that a
// fault that comes back fails here and not only in a fuzz run. The YAML and
// rule readers run with leak detection on.

#include "app/common/files/confined_path.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/models/clash_config/rule.h"
#include "app/models/clash_config/rule_text.h"
#include "app/providers/state/custom_import.h"
#include "app/foundation/images/icon_bytes_cache.h"
#include "tests/support/await_task.h"
#include "tests/support/heap_watch.h"
#include "tests/foundation/images/icon_outside_input_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace outsideinputfindings {

using iconoutsideinput::outsideInput;

// One row of the table. The file is relative to the input folder, the reader selects the branch in
// outcomeOf, and the outcome is the exact text that branch must return.
struct Finding
{
    QString file;
    QString reader;
    QString outcome;
};

QList<Finding> findings()
{
    // The folder macro must expand to a string literal, because it is joined to the file name at
    // compile time.
    QFile table(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR "/findings.tsv"));
    // A failed open does not end the function; the list then stays empty and the ASSERT in the
    // first test stops there.
    EXPECT_TRUE(table.open(QIODevice::ReadOnly));
    QList<Finding> out;
    for (const QString &line : QString::fromUtf8(table.readAll()).split(u'\n')) {
        // The newline at the end of the table yields an empty last line, which is skipped here
        // along with comment lines.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Fields are parted by single tabs and not trimmed, so a stray space or carriage return
        // becomes part of the outcome and makes the row fail.
        const QStringList parts = line.split(u'\t');
        EXPECT_EQ(parts.size(), 3) << line.toStdString();
        if (parts.size() == 3)
            out.append({parts[0], parts[1], parts[2]});
    }
    return out;
}

// The temporary UTF-8 bytes live until the call returns, so the pointer stays valid for the whole
// read.
QString textOf(const Finding &finding) { return QString::fromUtf8(outsideInput(finding.file.toUtf8().constData())); }

QString faultName(RuleLineFault fault)
{
    switch (fault) {
    case RuleLineFault::missingType:
        return QStringLiteral("missingType");
    case RuleLineFault::unknownType:
        return QStringLiteral("unknownType");
    case RuleLineFault::emptyItem:
        return QStringLiteral("emptyItem");
    case RuleLineFault::changesWhenWritten:
        return QStringLiteral("changesWhenWritten");
    }
    // Reached just for a value outside the four above. The switch has no default, which lets a
    // compiler warn when a new fault lacks a name; these names are also the words used in the
    // table.
    return QStringLiteral("?");
}

QString yamlOutcome(const QByteArray &bytes)
{
    try {
        // The value is dumped as compact JSON, which escapes line breaks and so fits in one table
        // cell.
        return QStringLiteral("value: ") + QString::fromStdString(loadPlainYamlUtf8(bytes).dump());
    } catch (const YamlException &e) {
        return QStringLiteral("error: ") + e.message();
    }
}

QString ruleListOutcome(const QString &text)
{
    try {
        QList<Rule> rules;
        for (const DecodedRule &decoded : decodeRuleList(text, {}))
            rules.append(decoded.rule);
        // Line breaks become a backslash and an n, since the table holds one row per line.
        return QStringLiteral("rules: ") + encodeRuleList(rules).replace(u'\n', QLatin1String("\\n"));
    } catch (const RuleLineException &e) {
        return QStringLiteral("refused: line %1, %2").arg(e.line()).arg(faultName(e.fault()));
    }
}

QString ruleOutcome(const QString &line)
{
    // The fault check comes first, so a refused line is never parsed. A line that passes may still
    // be written differently from how it was given.
    if (const std::optional<RuleLineFault> fault = ruleLineFault(line))
        return QStringLiteral("refused: ") + faultName(*fault);
    const QString written = Rule::parse(line, 0).rawValue();
    // Writing must settle after one pass: parsing the written line and writing it again has to
    // give the same text, or a saved rule would change each time it is loaded.
    EXPECT_EQ(Rule::parse(written, 0).rawValue(), written) << "the written line reads back otherwise";
    return QStringLiteral("written: ") + written;
}

QString importOutcome(const QByteArray &bytes)
{
    CustomImportArgs args;
    args.bytes = bytes;
    try {
        const CustomProfileImport read = readCustomProfileImport(args);
        QStringList lines;
        // The import either gives all its rules or throws, so the outcome lists the whole result
        // or one refusal.
        for (const Rule &rule : read.rules)
            lines.append(rule.rawValue());
        return QStringLiteral("written: ") + lines.join(QLatin1String("\\n"));
    } catch (const CustomImportException &e) {
        return QStringLiteral("refused: ") + e.toString();
    }
}

// The text as the one item of a file's rules, double-quoted.
QByteArray fileWithRule(const QString &line)
{
    QByteArray quoted;
    // Works on UTF-8 bytes. A quote or backslash first gets a backslash and is then appended by
    // the else branch; a line feed becomes \x0a. The cast to uchar matters: where char is signed,
    // the bytes of a non-ASCII letter are negative and would be escaped as control characters.
    for (const char c : line.toUtf8()) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (uchar(c) < 0x20)
            quoted += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            quoted += c;
    }
    return "rules:\n  - \"" + quoted + "\"\n";
}

// "refused" when both checks refuse the path, else what they accepted.
QString providerPathOutcome(const QString &path)
{
    // Removed with its contents when the function returns, so each path starts from a fresh tree.
    QTemporaryDir scratch;
    const QString home = scratch.path() + QStringLiteral("/home");
    const QString outside = scratch.path() + QStringLiteral("/elsewhere/outside");
    EXPECT_TRUE(QDir().mkpath(home) && QDir().mkpath(outside));
    // The link inside home leads out of it. For out/../x.yaml a purely textual clean-up gives a
    // file in home, but the file system follows the link and reaches elsewhere/x.yaml.
    EXPECT_TRUE(QFile::link(outside, home + QStringLiteral("/out")));
    // This file exists so that the read check meets a real target there and cannot refuse merely
    // because nothing is found.
    QFile beside(scratch.path() + QStringLiteral("/elsewhere/x.yaml"));
    EXPECT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    QStringList accepted;
    // The path is tried as given and joined to home, as either form may reach the checks.
    for (const QString &given : {path, home + u'/' + path}) {
        // Each check has its own try block, so a refusal to read does not skip the write check.
        try {
            ensureInsideFolder(home, given);
            accepted.append(QStringLiteral("read ") + given);
        } catch (const MessageException &) {
        }
        try {
            ensureTargetInsideFolder(home, given);
            accepted.append(QStringLiteral("write ") + given);
        } catch (const MessageException &) {
        }
    }
    return accepted.isEmpty() ? QStringLiteral("refused") : QStringLiteral("accepted: ") + accepted.join(u", ");
}

// "null, nothing opened" when every decode of the icon gives nothing and
// the file it names is never opened.
QString iconOutcome(const QString &file, bool svg)
{
    iconoutsideinput::NamedFile named(false);
    const QByteArray bytes = iconoutsideinput::retargeted(file.toUtf8().constData(), named.path());
    // The placeholder name must be gone after retargeting; otherwise the input would point
    // somewhere other than the file being watched, and untouched would prove nothing.
    EXPECT_FALSE(bytes.contains(iconoutsideinput::kNamedFile)) << "the input no longer names its file";
    // Shared ownership for the two decodes that run as tasks; both are awaited before the function
    // returns.
    const IconBytes held = std::make_shared<const QByteArray>(bytes);
    QStringList decoded;
    if (svg) {
        if (!renderSvgIcon(bytes, QSize(32, 32)).isNull())
            decoded.append(QStringLiteral("rendered"));
        if (!awaitTask(svgIconImage(held, QSize(32, 32))).isNull())
            decoded.append(QStringLiteral("rendered off the UI thread"));
    }
    // The raster decoders also run on SVG input, so an SVG row covers both ways in.
    if (!decodeRasterIcon(bytes).isNull())
        decoded.append(QStringLiteral("decoded as a raster"));
    if (!awaitTask(iconImage(held)).isNull())
        decoded.append(QStringLiteral("decoded off the UI thread"));
    // Asked after the last decode has been awaited, because an earlier answer could miss a late
    // open.
    if (named.touched())
        decoded.append(QStringLiteral("its file opened"));
    return decoded.isEmpty() ? QStringLiteral("null, nothing opened") : decoded.join(u", ");
}

QString outcomeOf(const Finding &finding)
{
    const QString &reader = finding.reader;
    if (reader == u"yaml")
        return yamlOutcome(outsideInput(finding.file.toUtf8().constData()));
    if (reader == u"rule-list")
        return ruleListOutcome(textOf(finding));
    if (reader == u"rule")
        return ruleOutcome(textOf(finding));
    if (reader == u"rule-import") {
        const QString line = textOf(finding);
        const QString outcome = importOutcome(fileWithRule(line));
        // A row marked stable accepts either a refusal or the line written back unchanged.
        // Anything else returns the real outcome, so the failure message shows what the line
        // turned into.
        if (finding.outcome == u"stable" && (outcome.startsWith(u"refused: ") || outcome == QStringLiteral("written: ") + line))
            return QStringLiteral("stable");
        return outcome;
    }
    if (reader == u"custom-import")
        return importOutcome(outsideInput(finding.file.toUtf8().constData()));
    if (reader == u"svg-icon" || reader == u"raster-icon")
        return iconOutcome(finding.file, reader == u"svg-icon");
    if (reader == u"data-icon")
        return decodeIcon(textOf(finding)) ? QStringLiteral("an icon") : QStringLiteral("null");
    if (reader == u"provider-path")
        return providerPathOutcome(textOf(finding));
    // A misspelt reader gives this text, so its row fails instead of being skipped.
    return QStringLiteral("(no such reader)");
}

TEST(OutsideInputFindings, EveryInputMeetsTheOutcomeOfItsRow)
{
    const QList<Finding> rows = findings();
    // Without this an empty or unreadable table would pass with nothing checked.
    ASSERT_FALSE(rows.isEmpty());
    for (const Finding &finding : rows) {
        // Names the row in each failure below, including those raised inside the outcome
        // functions.
        SCOPED_TRACE((finding.file + u' ' + finding.reader).toStdString());
        EXPECT_EQ(outcomeOf(finding).toStdString(), finding.outcome.toStdString());
    }
    // Asked once after all the rows, so a leak is reported for the run and not for a single row.
    EXPECT_FALSE(heapwatch::leaksFound());
}

// A new input in the folder needs its row, and a row its input.
TEST(OutsideInputFindings, EveryInputOfTheFolderHasARow)
{
    QSet<QString> named;
    for (const Finding &finding : findings()) {
        named.insert(finding.file);
        // Catches a row whose input was deleted or renamed; the loop further down catches the
        // reverse, an input without a row.
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR "/") + finding.file))
            << finding.file.toStdString();
    }
    // Lists files directly in the folder, so an input placed in a subfolder would not be reported
    // as lacking a row.
    const QStringList files = QDir(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR)).entryList(QDir::Files);
    for (const QString &file : files) {
        if (file != u"README.md" && file != u"findings.tsv")
            EXPECT_TRUE(named.contains(file)) << file.toStdString() << " has no row";
    }
}

// The refusals above leave the real configurations of the test data readable.
TEST(OutsideInputFindings, TheRealConfigurationsStillLoad)
{
    const QDir configs(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR "/../clash-configs"));
    const QStringList names = configs.entryList({QStringLiteral("*.yaml")}, QDir::Files);
    // A wrong folder would give no names and let the loop pass without loading anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        QFile file(configs.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // The opening brace demands a mapping at the top level; an error, a list or an empty
        // document would all fail.
        EXPECT_TRUE(yamlOutcome(file.readAll()).startsWith(u"value: {")) << name.toStdString();
    }
}

} // namespace outsideinputfindings
