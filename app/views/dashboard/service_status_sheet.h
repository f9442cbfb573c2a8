#pragma once

// The service sheet: every enabled service with its last result; "Check
// all" and a row's "Check" force checks, "Manage services" opens the
// management page inside the sheet, and a tapped row closes the sheet with
// its service. The sheet registers no service; it registers each row's
// check's node while the row is shown, and watches every row through one
// keyed part.

#include "app/views/dashboard/service_status_content.h"
#include "app/shell/screen.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Button;
class CommonScaffold;
class DecorationListItem;
class NodeAddressWatch;
class QVBoxLayout;
class ServiceBadge;
class ServiceTitle;

// The service of the row tapped; none when the sheet was closed otherwise.
QCoro::Task<std::optional<ServiceTarget>> showServiceStatusSheet(QPointer<QWidget> context);

// One service of the sheet: its tile, name, status pill, outbound-IP line,
// the delay and time of its last check and a "Check" button (inactive
// while its check runs). A row is plain: the sheet hands it the service's
// entries and hears its tap and its check.
class ServiceRow final : public ui::View
{
public:
    struct Intents
    {
        std::function<void()> tapped;
        std::function<void()> check;
    };

    ServiceRow(ServiceTarget target, Intents intents, QWidget *parent = nullptr);

    void setContent(const ServiceEntries &entries);
    void setCurrent(bool current);
    [[nodiscard]] ServiceTarget target() const { return _target; }
    [[nodiscard]] Button *checkButton() const { return _check; }
    [[nodiscard]] DecorationListItem *item() const { return _item; }
    [[nodiscard]] QString trailingTooltip() const;

    // The row's tap: the sheet closes with its service.
    void tap();
    void check();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    void present();

    ServiceTarget _target;
    Intents _intents;
    std::optional<ServiceEntries> _entries;
    DecorationListItem *_item = nullptr;
    Button *_check = nullptr;
    QWidget *_trailing = nullptr;
    ServiceBadge *_badge = nullptr;
    ServiceTitle *_title = nullptr;
    QWidget *_subtitleBox = nullptr;
    QWidget *_subtitle = nullptr;
    QWidget *_times = nullptr;
    bool _current = false;
};

class ServiceStatusSheet : public Screen
{
public:
    explicit ServiceStatusSheet(QWidget *parent = nullptr);
    ~ServiceStatusSheet() override;

    [[nodiscard]] const QList<ServiceRow *> &rows() const { return _rows; }
    // The node whose address the row of `target` has registered.
    [[nodiscard]] std::optional<QString> shownNodeOf(ServiceTarget target) const;
    [[nodiscard]] CommonScaffold *scaffold() const { return _frame; }
    [[nodiscard]] bool isChecking() const { return _checking; }

    // "Check all": every enabled service, shown on the card or not.
    void checkAll();
    // "Manage services", pushed inside the sheet.
    void openManage();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the rows of the enabled services; their keys.
    std::vector<ServiceTarget> apply(const ServiceListContent &content);
    [[nodiscard]] ServiceRow *rowOf(ServiceTarget target) const;
    void showNode(ServiceTarget target, const std::optional<QString> &node);

    QList<ServiceTarget> _enabled;
    std::optional<ServiceTarget> _current;
    bool _checking = false;
    bool _built = false;
    QList<ServiceRow *> _rows;
    // The node address each row registers, the new one before the old goes.
    std::map<ServiceTarget, std::unique_ptr<NodeAddressWatch>> _nodes;
    // The entries each row showed last.
    std::map<ServiceTarget, ServiceEntries> _entries;
    CommonScaffold *_frame;
    QWidget *_body;
    QVBoxLayout *_column;
};
