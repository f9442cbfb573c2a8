#pragma once

// The user-agent page: "Default" and the user's user-agent texts under one
// radio group whose value is the chosen one. Entries are added and edited
// in a dialog, deleted from their context menu after a question, and
// reordered in sort mode from two entries on. Every change stores the
// visible list, so a choice that the stored list lacked joins it.

#include "app/views/config/user_agents/user_agents_content.h"

#include "app/shell/screen.h"

#include <QCoroTask>

class CommonScaffold;
class ListItem;
class RadioGroup;
class SuperSliverReorderableList;

class UserAgentsView : public Screen
{
    Q_OBJECT

public:
    explicit UserAgentsView(QWidget *parent = nullptr);

    [[nodiscard]] const UserAgentsContent &content() const { return _content; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] ListItem *defaultRow() const { return _defaultRow; }
    [[nodiscard]] RadioGroup *group() const { return _group; }

    // The user's commands, as the page's controls give them.
    void add();
    void edit(const QString &entry);
    void remove(const QString &entry);
    void select(const std::optional<QString> &choice);
    void reorder(int from, int to);

private:
    void setContent(const UserAgentsContent &content);
    [[nodiscard]] QWidget *buildRow(int index);
    void store(const UserAgentsChange &change);
    QCoro::Task<> askAdd();
    QCoro::Task<> askEdit(QString entry);
    QCoro::Task<> askDelete(QString entry);
    // The trimmed text, or none when cancelled.
    QCoro::Task<std::optional<QString>> showInputDialog(std::optional<QString> editing);

    UserAgentsContent _content;
    bool _built = false;
    std::optional<bool> _appliedSort;
    CommonScaffold *_scaffold = nullptr;
    RadioGroup *_group = nullptr;
    ListItem *_defaultRow = nullptr;
    QWidget *_defaultSlot = nullptr;
    SuperSliverReorderableList *_list = nullptr;
};
