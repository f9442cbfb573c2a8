/*
 * Checks which completion source an editor gets for its language and schema, and that a view holds
 * one only while it can be written to. The first test asks the factory directly; the second builds
 * a whole view for each case and looks at what it ended up with.
 */
#include "app/editor_schema/clash_completion_source.h"
#include "app/editor_schema/script_completion_source.h"
#include "app/editor/editor_completion.h"

#include "tests/editor/editor_test_support.h"

#include <gtest/gtest.h>

TEST(EditorCompletion, EachLanguageGetsItsSourceAndJsonNone)
{
    const EditorSchema schemas[] = {EditorSchema::config,     EditorSchema::dns,   EditorSchema::ntp,
                                    EditorSchema::sniffer,    EditorSchema::proxyGroup, EditorSchema::rules,
                                    EditorSchema::shareLinks, EditorSchema::provider};
    for (const EditorSchema schema : schemas) {
        // The cast is null for a missing source and for one of another class, so the ASSERT covers
        // both before root() is called.
        const auto source = std::dynamic_pointer_cast<ClashCompletionSource>(editorCompletionSource(Language::yaml, schema));
        ASSERT_TRUE(source) << int(schema);
        EXPECT_EQ(source->root(), schemaRoot(schema)) << int(schema);
        EXPECT_EQ(editorCompletionSource(Language::json, schema), nullptr) << int(schema);
        EXPECT_TRUE(std::dynamic_pointer_cast<ScriptCompletionSource>(editorCompletionSource(Language::javaScript, schema)));
    }
    // Two editors never share a source's caches.
    EXPECT_NE(editorCompletionSource(Language::yaml, EditorSchema::config),
              editorCompletionSource(Language::yaml, EditorSchema::config));
}

TEST(EditorCompletion, TheViewTakesASourceOnlyWhenWritable)
{
    const struct
    {
        Language language;
        bool readOnly;
        // Not simply the opposite of readOnly: a writable JSON editor has no source either.
        bool hasSource;
    } cases[] = {{Language::yaml, false, true}, {Language::yaml, true, false}, {Language::json, false, false},
                 {Language::javaScript, false, true}, {Language::javaScript, true, false}};
    for (const auto &c : cases) {
        editortest::ViewScene scene({.content = QStringLiteral("a: 1\n"), .language = c.language, .readOnly = c.readOnly});
        EXPECT_EQ(scene.view->completionSource() != nullptr, c.hasSource) << int(c.language) << c.readOnly;
    }
}
