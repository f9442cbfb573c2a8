#pragma once

// The completion source of configuration scripts (JavaScript that receives
// the configuration as `config`): configuration keys after `config.` or
// `config['`, entry fields inside object literals and after brackets, a key's
// values inside a string, common methods, keywords and the document's words.
// It reads the caret line up to the caret, and up to 200 lines above it to
// tell an object literal from a block.

#include "app/editor_schema/completion_types.h"
#include "app/editor_schema/yaml_schema.h"

#include <QHash>
#include <QStringList>

class ScriptCompletionSource final : public EditorCompletionSource
{
public:
    [[nodiscard]] std::optional<CompletionResult> complete(const CompletionRequest &request) override;

    // The keys of the whole configuration in schema order.
    [[nodiscard]] static const QStringList &configKeys();
    // The fields of proxies, groups and providers of both kinds, all variants.
    [[nodiscard]] static const YamlFields &entryFields();
    // The values offered for a key anywhere in the schema.
    [[nodiscard]] static const QHash<QString, QStringList> &valuesByKey();

    // How far above the caret line an opening brace is looked for.
    static constexpr int kObjectScanLines = 200;
};

// Whether a string opened by a quote or backtick is still open at the end.
[[nodiscard]] bool scriptInString(QStringView text);
