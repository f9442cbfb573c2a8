#pragma once

// The port dialog: the five inbound ports of the core, read once when it
// opens. The mixed port shows always; Expand adds the HTTP, SOCKS, redir
// and TProxy ports below it (0 turns one off). Submit checks every entry,
// the hidden ones too, and hands the five ports on in one piece; Reset asks
// first and hands on the confirmed reset. Any other close hands on nothing.
// The field the user types in stays where it stood while the dialog grows
// around it (its message appearing, a refused Submit expanding the dialog),
// and a refused Submit leaves it focused.

#include "app/actions/settings_action.h"
#include "app/widgets/dialogs/dialog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class AnimatedSizeBox;
class AppLocalizations;
class Button;
struct PortDialogStyle;
class TextFormField;

[[nodiscard]] const PortDialogStyle &defaultPortDialog();

namespace ui {
class VStack;
} // namespace ui

// The entries in display order.
enum class PortField { mixed, http, socks, redir, tproxy };

[[nodiscard]] QString portFieldLabel(PortField field, const AppLocalizations &texts);

// The check of `text` in `field` beside the texts of the other entries:
// none when valid. Only the mixed port is required; an optional one at 0 is
// off and never conflicts. Ports compare as numbers, so "07890" conflicts
// with "7890".
[[nodiscard]] std::optional<QString> validatePort(PortField field, const QString &text, const QStringList &otherTexts,
                                                  const AppLocalizations &texts);

struct PortDialogIntents
{
    // The five ports, all valid; the dialog closes after it.
    std::function<void(const PortSet &ports)> submitted;
    // The reset was confirmed; the dialog closes after it.
    std::function<void()> reset;
};

class PortDialog final : public CommonDialog
{
public:
    PortDialog(const PortSet &ports, PortDialogIntents intents, QWidget *parent = nullptr,
               const PortDialogStyle &st = defaultPortDialog());

    [[nodiscard]] TextFormField *field(PortField field) const { return _fields[size_t(field)]; }
    [[nodiscard]] Button *moreButton() const { return _more; }
    [[nodiscard]] Button *resetButton() const { return _reset; }
    [[nodiscard]] Button *submitButton() const { return _submit; }
    [[nodiscard]] AnimatedSizeBox *column() const { return _box; }
    [[nodiscard]] bool isExpanded() const { return _expanded; }
    // The entry the user typed in last (the mixed port until another).
    [[nodiscard]] PortField fieldInUse() const { return _inUse; }

    // The check of every entry, each beside the others; none when valid.
    [[nodiscard]] std::optional<QString> check(PortField field) const;
    // Submit (and Enter in a field).
    void handleUpdate();
    // Reset: asks, and on Confirm hands the reset on and closes.
    void handleReset();
    // Expand or Collapse.
    void handleMore();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A refused Submit: the field in use keeps the focus and its place.
    void holdFieldInUse();
    void setExpanded(bool expanded);
    void placeMore();
    [[nodiscard]] QStringList textsBeside(PortField field) const;
    [[nodiscard]] bool validateShown();

    const PortDialogStyle &_st;
    PortDialogIntents _intents;
    std::array<TextFormField *, 5> _fields{};
    ui::VStack *_stack = nullptr;
    AnimatedSizeBox *_box = nullptr;
    Button *_more = nullptr;
    Button *_reset = nullptr;
    Button *_submit = nullptr;
    bool _expanded = false;
    bool _asking = false;
    PortField _inUse = PortField::mixed;
};
