/*
 * Lists script options as radio rows and reports the id of a tapped row. setContent compares the
 * new options with the stored ones and either switches the existing radios or replaces the whole
 * section. A tap leaves the stored options alone: the id goes out through the callback, and the
 * owner answers with new content.
 */
#include "app/views/profiles/extend/script_content.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace extendview {

ScriptContent::ScriptContent(std::function<void(qint64)> onTap, std::function<void()> onOpenScripts,
                             QWidget *parent)
    : ui::View(parent)
    , _onTap(std::move(onTap))
    , _onOpenScripts(std::move(onOpenScripts))
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ListHeader(texts.extendScript(), {}, QMarginsF(16, 0, 16, 0)));
    column->addSpacing(8);
    _sectionHost = new QVBoxLayout;
    _sectionHost->setContentsMargins(16, 0, 16, 0);
    column->addLayout(_sectionHost);
    // Tested once here, so the button's handler can call it without a check of its own.
    if (_onOpenScripts) {
        column->addSpacing(16);
        _scripts = new MoreActionButton(texts.goToConfigureScript(), [this] { _onOpenScripts(); });
        auto *row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 16, 0);
        row->addWidget(_scripts);
        column->addLayout(row);
    }
}

void ScriptContent::setContent(const QList<ScriptOptionContent> &options)
{
    // Compares ids and labels in order and leaves out the chosen flag. Moving the choice from id 1
    // to id 2 keeps the widgets and only sets the radios' values; a renamed, added or reordered
    // script rebuilds the section.
    const auto sameRows = [&] {
        if (options.size() != _options.size() || !_section)
            return false;
        for (qsizetype i = 0; i < options.size(); ++i) {
            if (options.at(i).id != _options.at(i).id || options.at(i).label != _options.at(i).label)
                return false;
        }
        return true;
    };
    if (sameRows()) {
        _options = options;
        const QList<CommonRadio *> shown = radios();
        for (qsizetype i = 0; i < options.size() && i < shown.size(); ++i)
            shown.at(i)->setValue(options.at(i).chosen);
        return;
    }
    _options = options;
    // The old rows may hold the press that changed the list.
    if (_section) {
        // Hidden at once because deleteLater waits for the event loop, and the old section would
        // otherwise still show beside the new one.
        _section->hide();
        _section->deleteLater();
        _section = nullptr;
    }
    if (options.isEmpty())
        return;
    QList<QWidget *> rows;
    _radios.clear();
    for (const ScriptOptionContent &option : options) {
        // Copied out, since the handlers outlive the loop's option reference.
        const qint64 id = option.id;
        auto *radio = new CommonRadio(option.chosen, [this, id](bool) { tap(id); });
        _radios.append(radio);
        radio->setFocusPolicy(Qt::NoFocus);
        radio->setFixedSize(24, 24);
        // A radio reports only presses that turn it on; the row's tap also
        // clears the chosen script, so presses on the radio go to the row.
        radio->setAttribute(Qt::WA_TransparentForMouseEvents);
        rows.append(new ListItem(
            ListItemContent{.leading = radio, .title = RowText::title(option.label), .onTap = [this, id] { tap(id); }}));
    }
    _section = generateSectionV3(rows);
    _sectionHost->addWidget(_section);
}

QList<CommonRadio *> ScriptContent::radios() const
{
    QList<CommonRadio *> out;
    for (const QPointer<CommonRadio> &radio : _radios) {
        // Radios deleted since then leave a null pointer here and are skipped.
        if (radio)
            out.append(radio);
    }
    return out;
}

void ScriptContent::tap(qint64 scriptId)
{
    if (_onTap)
        _onTap(scriptId);
}

} // namespace extendview
