#pragma once

// The value list of one list-valued field of the custom proxy under edit
// (peers, exit nodes and the like), a page of the proxy form's sheet: add
// several values at once, edit one, reorder, select and delete. Every change
// writes the whole list into the sheet's working copy; the form's save
// stores it.
//
//   routes::proxyValues(formPage, texts.peers(), u"peers"_s, 256);

#include "app/views/shared/form/list_editor_page.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace proxyvalues {
struct ValuesState;
} // namespace proxyvalues

struct Routes;

class ProxyValuesView : public form::ListEditorPage<QString, QString>
{
public:
    ProxyValuesView(QString label, QString key, int maxLength, QWidget *parent = nullptr);
    ~ProxyValuesView() override;

    [[nodiscard]] const QString &key() const;

    // The entry dialog over a new value, or over `value`; the answer is
    // written.
    QCoro::Task<> addOrUpdate(std::optional<QString> value);

private:
    ProxyValuesView(std::shared_ptr<proxyvalues::ValuesState> state, QWidget *parent);
    // The proxy under edit with `values` under the key.
    void save(const QStringList &values);

    std::shared_ptr<proxyvalues::ValuesState> _state;
};

// Fills the route entry of the value list.
void fillProxyValuesRoute(Routes &table);
