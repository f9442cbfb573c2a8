#pragma once

// The dialer screen of a custom profile, opened from its More screen: the
// custom proxies the profile's groups list, each with the proxy or group it
// dials through. A tap opens a sheet of the choices that make no dial loop
// ("None" first); a pick is stored for this profile, a dismissal changes
// nothing.
//
//   routes::customProfileDialers(context, profileId);

#include "app/shell/screen.h"
#include "app/views/profiles/custom/dialer_proxies_content.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <optional>
#include <vector>

class CommonScaffold;
class NullStatusSwitcher;
class ProxyDialerItem;
class QVBoxLayout;
class ScrollView;
struct Routes;

class CustomProxyDialersView : public Screen
{
public:
    explicit CustomProxyDialersView(qint64 profileId, QWidget *parent = nullptr);

    [[nodiscard]] qint64 profileId() const { return _profileId; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    // The row of the proxy with this id, or null.
    [[nodiscard]] ProxyDialerItem *rowOf(qint64 proxyId) const;
    // The rows' proxy ids, top to bottom.
    [[nodiscard]] const QList<qint64> &rowIds() const { return _ids; }

    // A tap on a row: the sheet, and the pick written.
    QCoro::Task<> select(qint64 proxyId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<> runSelect(QPointer<CustomProxyDialersView> self, qint64 proxyId);
    // Places the rows of `content` in order; the ids for the keyed parts.
    std::vector<qint64> place(const dialerproxies::DialerProxiesContent &content);

    qint64 _profileId;
    QList<qint64> _ids;
    QHash<qint64, ProxyDialerItem *> _rows;
    CommonScaffold *_scaffold = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    ScrollView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
};

// The sheet of one proxy's dialer; the name picked ("" for None), none when
// dismissed.
[[nodiscard]] QCoro::Task<std::optional<QString>> showDialerSheet(QWidget *context, qint64 profileId,
                                                                  qint64 proxyId);

// Fills the route entry of the dialer screen.
void fillDialerProxiesRoute(Routes &table);
