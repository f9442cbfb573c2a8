#pragma once

// The developer page: the developer-mode switch (switching it off leaves
// the page open) and the test tools: four notices, a burst of log lines,
// clearing all data after a question, and pruning orphaned files.

#include "app/views/developer/developer_content.h"

#include "app/pages/screen.h"

#include <QCoroTask>

class ListItem;

class DeveloperView : public Screen
{
    Q_OBJECT

public:
    explicit DeveloperView(QWidget *parent = nullptr);

    [[nodiscard]] ListItem *modeRow() const { return _mode; }

private:
    void postTestMessages();
    QCoro::Task<> clearData();
    QCoro::Task<> pruneCache();

    ListItem *_mode = nullptr;
};
