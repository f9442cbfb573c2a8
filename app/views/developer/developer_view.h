#pragma once

// The developer page: the developer-mode switch (switching it off leaves
// the page open), the test tools (four notices, a burst of log lines,
// clearing all data after a question, and pruning orphaned files) and the
// account service: its address, and while the user set one, its web site
// and support link. A refused address or link keeps its dialog open with
// the reason and stores nothing; an empty address (or Reset) clears the
// user's service.

#include "app/views/developer/developer_content.h"

#include "app/shell/screen.h"

#include <QCoroTask>

#include <optional>

class ListItem;
class QVBoxLayout;

class DeveloperView : public Screen
{
    Q_OBJECT

public:
    explicit DeveloperView(QWidget *parent = nullptr);

    [[nodiscard]] ListItem *modeRow() const { return _mode; }

private:
    enum class ServiceField { address, site, support };
    void _setContent(const DeveloperContent &content);
    // Asks for one part of the user's service and stores what is entered.
    QCoro::Task<> _editService(ServiceField field);

    void postTestMessages();
    QCoro::Task<> clearData();
    QCoro::Task<> pruneCache();

    ListItem *_mode = nullptr;
    QVBoxLayout *_serviceLayout = nullptr;
    std::optional<DeveloperContent> _content;
};
