#pragma once

// The service sheet: every enabled service with its last result; "Check
// all" and a row's "Check" force checks, "Manage services" opens the
// management page inside the sheet, and a tapped row closes the sheet with
// its service. The sheet registers no service; each row registers its
// check's node while it is shown.

#include "app/common/probes/service_probes.h"
#include "app/models/outbound_ip.h"
#include "app/providers/routed_probe.h"
#include "app/pages/screen.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class Button;
class CommonScaffold;
class DecorationListItem;
class NodeAddressWatch;
class QVBoxLayout;
class ServiceBadge;
class ServiceTitle;

// The service of the row tapped; none when the sheet was closed otherwise.
QCoro::Task<std::optional<ServiceTarget>> showServiceStatusSheet(QPointer<QWidget> context);

class ServiceRow : public Screen
{
public:
    ServiceRow(ServiceTarget target, QWidget *parent);
    ~ServiceRow() override;

    void setCurrent(bool current);
    [[nodiscard]] ServiceTarget target() const { return _target; }
    [[nodiscard]] Button *checkButton() const { return _check; }
    [[nodiscard]] DecorationListItem *item() const { return _item; }
    [[nodiscard]] std::optional<QString> shownNode() const;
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
    void showEntry(const ProbeEntry<ServiceCheck> &entry, const ProbeEntry<IpInfo> &ipEntry);

    ServiceTarget _target;
    std::optional<ProbeEntry<ServiceCheck>> _entry;
    ProbeEntry<IpInfo> _ipEntry;
    std::unique_ptr<NodeAddressWatch> _nodes;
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
    void apply(const QList<ServiceTarget> &enabled, std::optional<ServiceTarget> current, bool checking);

    QList<ServiceTarget> _enabled;
    std::optional<ServiceTarget> _current;
    bool _checking = false;
    bool _built = false;
    QList<ServiceRow *> _rows;
    CommonScaffold *_frame;
    QWidget *_body;
    QVBoxLayout *_column;
};
