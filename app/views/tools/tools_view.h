#pragma once

// The tools page: the further pages the current layout keeps out of the
// dock or sidebar (More), the settings pages and the other pages, each row
// opening its page through the route table. The list is laid out again
// when the sections change (developer mode, the language, the More list).

#include "app/views/tools/tools_content.h"

#include "app/shell/screen.h"

#include <QCoroTask>

class CommonScaffold;
class QVBoxLayout;
class ScrollView;

class ToolsView : public Screen
{
    Q_OBJECT

public:
    explicit ToolsView(QWidget *parent = nullptr);

    [[nodiscard]] const ToolsContent &content() const { return _content; }
    [[nodiscard]] ScrollView *body() const { return _body; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }

private:
    void setContent(const ToolsContent &content);
    [[nodiscard]] QWidget *makeRow(const ToolsRowContent &row);
    [[nodiscard]] QString sectionTitle(ToolsSectionId id) const;
    // Asks before signing out; only a confirmation signs out.
    QCoro::Task<> signOut();

    ToolsContent _content;
    bool _built = false;
    CommonScaffold *_scaffold = nullptr;
    ScrollView *_body = nullptr;
    QWidget *_column = nullptr;
    QVBoxLayout *_layout = nullptr;
};
