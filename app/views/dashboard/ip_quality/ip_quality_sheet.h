#pragma once

// What reputation services say about an address: "Check again", the
// address with its level, type and flags, the network that owns it and the
// service that answered, the per-service failures when none could classify
// it, and the switch that hides addresses everywhere.
//
//   cells::spawn(showIpQualitySheet(this, address), "ip quality");

#include "app/views/dashboard/ip_quality/ip_quality_content.h"
#include "app/shell/screen.h"

#include <QCoroTask>
#include <QPointer>

class CommonScaffold;
class QVBoxLayout;

// Inside a sheet's own pages: pushed there; elsewhere a sheet of its own.
// Completes when the page closes.
QCoro::Task<> showIpQualitySheet(QPointer<QWidget> context, QString address);

class IpQualitySheet : public Screen
{
public:
    IpQualitySheet(QString address, QWidget *parent = nullptr);

    [[nodiscard]] const IpQualityDetail &detail() const { return _detail; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _frame; }

    // What the app-bar action does.
    void retry();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    void apply(IpQualityDetail detail);
    void rebuild();

    QString _address;
    IpQualityDetail _detail;
    bool _built = false;
    CommonScaffold *_frame;
    QWidget *_body;
    QVBoxLayout *_column;
};
