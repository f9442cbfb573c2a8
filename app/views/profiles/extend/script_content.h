#pragma once

// The script mode of the extend view: the stored scripts as radio rows and,
// when the scripts page is offered, the row to it. Plain content in, taps
// out.

#include "app/views/profiles/extend/extend_content.h"

#include "platform/ui/controls/view.h"

#include <QPointer>

#include <functional>

class CommonRadio;
class MoreActionButton;
class QVBoxLayout;

namespace extendview {

class ScriptContent final : public ui::View
{
public:
    // No scripts row without `onOpenScripts`.
    ScriptContent(std::function<void(qint64 scriptId)> onTap, std::function<void()> onOpenScripts,
                  QWidget *parent);

    void setContent(const QList<ScriptOptionContent> &options);
    [[nodiscard]] const QList<ScriptOptionContent> &options() const { return _options; }
    [[nodiscard]] QWidget *section() const { return _section; }
    [[nodiscard]] QList<CommonRadio *> radios() const;
    [[nodiscard]] MoreActionButton *scriptsButton() const { return _scripts; }
    // As a tap on the script's row.
    void tap(qint64 scriptId);

private:
    std::function<void(qint64)> _onTap;
    std::function<void()> _onOpenScripts;
    QList<ScriptOptionContent> _options;
    QVBoxLayout *_sectionHost;
    QPointer<QWidget> _section;
    // In the order of the rows.
    QList<QPointer<CommonRadio>> _radios;
    MoreActionButton *_scripts = nullptr;
};

} // namespace extendview
