#pragma once

// The on-demand page: the permission to read the Wi-Fi name with its
// authorize button, then the Wi-Fi names on which the app suspends itself:
// added and edited in a dialog, selected for deletion, reordered by a
// press and hold. The selection lives in an items cell under a key the
// page makes once.

#include "app/views/config/on_demand_content.h"

#include "app/shell/screen.h"

#include <QCoroTask>

class Button;
class ListHeader;
class NullStatus;
class SuperSliverReorderableList;
namespace ui {
class VStack;
} // namespace ui

class OnDemandView : public Screen
{
    Q_OBJECT

public:
    explicit OnDemandView(QWidget *parent = nullptr);

    [[nodiscard]] const OnDemandContent &content() const { return _content; }
    [[nodiscard]] const QString &selectionKey() const { return _selectionKey; }
    [[nodiscard]] Button *authorizeButton() const { return _authorize; }
    [[nodiscard]] Button *addButton() const { return _add; }
    [[nodiscard]] Button *deleteButton() const { return _delete; }
    [[nodiscard]] Button *selectAllButton() const { return _selectAll; }
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] NullStatus *emptyState() const { return _empty; }

    // The user's commands, as the page's controls give them.
    void addOrUpdate(const std::optional<QString> &editing);
    void tapRow(const QString &ssid);
    void toggleSelected(const QString &ssid);
    void deleteSelected();
    void selectAll();
    void reorder(int from, int to);
    void tapAuthorize();

protected:
    void lookChanged() override;

private:
    void setContent(const OnDemandContent &content);
    [[nodiscard]] QWidget *buildRow(int index);
    void styleAuthorize();
    QCoro::Task<> askSsid(std::optional<QString> editing);
    QCoro::Task<> requestPermission();
    QCoro::Task<> showGuide();

    const QString _selectionKey;
    OnDemandContent _content;
    QList<ExcludedSsidRowContent> _rows;
    bool _built = false;
    ui::VStack *_column = nullptr;
    Button *_authorize = nullptr;
    Button *_add = nullptr;
    Button *_delete = nullptr;
    Button *_selectAll = nullptr;
    NullStatus *_empty = nullptr;
    SuperSliverReorderableList *_list = nullptr;
};
