#pragma once

// The completion source of YAML documents of the proxy core: the keys a
// mapping may still take, the values of a key, the names the document
// defines where a value names a group, proxy, provider or sub-rule, and rule
// types, payloads, targets and options inside rule lines; the document's
// words where the schema says nothing.

#include "app/editor_schema/completion_types.h"
#include "app/editor_schema/yaml_document_lines.h"
#include "app/editor_schema/yaml_schema.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class ClashCompletionSource final : public EditorCompletionSource
{
public:
    // The names the document defines, read in one pass over its lines.
    struct DocumentNames
    {
        struct Mark
        {
            int line = 0;
            // The key is proxies, proxy-groups, proxy-providers,
            // rule-providers or sub-rules.
            bool names = false;
            friend bool operator==(const Mark &, const Mark &) = default;
        };

        // Name and `type` value ("" when missing), in document order.
        QList<std::pair<QString, QString>> groups;
        QList<std::pair<QString, QString>> proxies;
        QStringList proxyProviders;
        QStringList ruleProviders;
        QStringList subRules;
        // One per top-level key line.
        QList<Mark> marks;

        friend bool operator==(const DocumentNames &, const DocumentNames &) = default;
    };

    explicit ClashCompletionSource(YamlNode root);

    [[nodiscard]] std::optional<CompletionResult> complete(const CompletionRequest &request) override;

    [[nodiscard]] const YamlNode &root() const { return _root; }
    // The names as last read or carried forward, and how often they were
    // read from the whole document.
    [[nodiscard]] const DocumentNames &names() const { return _names; }
    [[nodiscard]] int namesReads() const { return _namesReads; }

    [[nodiscard]] static DocumentNames readNames(const CompletionDocument &document);

private:
    [[nodiscard]] YamlNode resolve(const QList<YamlStep> &path) const;
    [[nodiscard]] const DocumentNames &namesOf(const CompletionRequest &request);
    [[nodiscard]] bool follow(const CompletionRequest &request, const CompletionChange &change);

    [[nodiscard]] std::optional<CompletionResult> value(const YamlNode &node, const QString &typed,
                                                        const CompletionRequest &request);
    [[nodiscard]] std::optional<CompletionResult> scalar(const YamlNode &node, const QString &typed,
                                                         const CompletionRequest &request);
    [[nodiscard]] std::optional<CompletionResult> rule(const QString &typed, bool full, const CompletionRequest &request);
    [[nodiscard]] std::optional<CompletionResult> ruleParts(const QString &text, bool full, bool nested,
                                                            const CompletionRequest &request);
    [[nodiscard]] QList<CompletionSuggestion> policies(bool withGlobal, const CompletionRequest &request);

    YamlNode _root;
    YamlDocumentLines _lines;
    qint64 _linesVersion = -1;
    DocumentNames _names;
    qint64 _namesVersion = -1;
    int _namesReads = 0;
};

// The rule types in the order offered, each with an example payload.
[[nodiscard]] const QList<std::pair<QString, QString>> &ruleTypeExamples();
// The payloads offered after a rule type, for the types that have them.
[[nodiscard]] QStringList rulePayloadsFor(const QString &ruleType);
