/*
 * Lets the user edit five port numbers in a dialog that shows the mixed port first and the other
 * four on request. Submitting checks all five fields, hidden ones too, then passes a `PortSet` to
 * the `submitted` intent and closes; on an error it expands and shows the messages. Resetting asks
 * for confirmation before it calls the `reset` intent. The editor that last had the focus is
 * remembered and used as the anchor, so that it keeps its place when messages make the dialog
 * grow.
 */
#include "app/views/config/port_dialog.h"

#include "app/icons/config_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/views/config/config_style.h"
#include "app/widgets/boxes/animated_size_box.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/inputs/input.h"
#include "app/screen_support/input_filters.h"

#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QEvent>
#include <QPointer>

const PortDialogStyle &defaultPortDialog()
{
    // Created on first use and shared from then on. The curve starts fast and slows down: halfway
    // through the time, 0.5 * 1.5 gives 0.75 of the change.
    static const PortDialogStyle style{
        .fieldGap = 24,
        .resize = {.duration = std::chrono::milliseconds(200), .curve = [](double t) { return t * (2 - t); }},
    };
    return style;
}

namespace {

// The order of the fields from top to bottom, and the list that the loops below go through. A new
// field has to be added here and to both switches.
constexpr std::array allFields{PortField::mixed, PortField::http, PortField::socks, PortField::redir,
                               PortField::tproxy};
// At most five digits: every port fits.
constexpr int portDigits = 5;
// Both bounds are allowed: 1024 and 49151 pass, 1023 and 49152 do not.
constexpr qint64 lowestPort = 1024;
constexpr qint64 highestPort = 49151;

// Null stands for a text that is not a whole number, the empty text included, so it stays distinct
// from an entered 0.
std::optional<qint64> portNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

qint64 portOf(const PortSet &ports, PortField field)
{
    switch (field) {
    case PortField::mixed:
        return ports.mixed;
    case PortField::http:
        return ports.http;
    case PortField::socks:
        return ports.socks;
    case PortField::redir:
        return ports.redir;
    case PortField::tproxy:
        return ports.tproxy;
    }
    return 0;
}

} // namespace

QString portFieldLabel(PortField field, const AppLocalizations &texts)
{
    switch (field) {
    case PortField::mixed:
        return texts.mixedPort();
    case PortField::http:
        return texts.port();
    case PortField::socks:
        return texts.socksPort();
    case PortField::redir:
        return texts.redirPort();
    case PortField::tproxy:
        return texts.tproxyPort();
    }
    return {};
}

// Null means valid. The tests run from the general to the specific, so the user gets one message
// at a time, and the later ones can rely on a parsed number.
std::optional<QString> validatePort(PortField field, const QString &text, const QStringList &otherTexts,
                                    const AppLocalizations &texts)
{
    const QString label = portFieldLabel(field, texts);
    if (text.trimmed().isEmpty())
        return texts.emptyTip(label);
    const std::optional<qint64> value = portNumber(text);
    if (!value)
        return texts.numberTip(label);
    // Zero is accepted here before the range and conflict tests, so several of the four ports can
    // be 0 together. The mixed port goes on and fails the range test with 0.
    if (field != PortField::mixed && *value == 0)
        return std::nullopt;
    if (*value < lowestPort || *value > highestPort)
        return texts.portTip(label);
    // Numbers are compared, not texts, so 07890 conflicts with 7890. A neighbour that does not
    // parse is null and cannot equal the value.
    for (const QString &other : otherTexts) {
        if (portNumber(other) == value)
            return texts.portConflictTip();
    }
    return std::nullopt;
}

PortDialog::PortDialog(const PortSet &ports, PortDialogIntents intents, QWidget *parent, const PortDialogStyle &st)
    : CommonDialog(parent)
    , _st(st)
    , _intents(std::move(intents))
{
    const AppLocalizations &texts = currentAppLocalizations();
    _stack = new ui::VStack(nullptr, {.spacing = _st.fieldGap});
    // The callbacks look fields up in `_fields`, and a check reads the neighbours as well, so they
    // depend on this loop having filled the whole array.
    for (const PortField which : allFields) {
        auto *field = new TextFormField({.text = QString::number(portOf(ports, which)),
                                         .label = portFieldLabel(which, texts),
                                         .inputRules = TextInputLimits::digitsOnly(portDigits),
                                         .validator = [this, which](const QString &) { return check(which); },
                                         .onSubmitted = [this](const QString &) { handleUpdate(); },
                                         // The message that typing brings up grows the
                                         // dialog: the field typed in stays where it is.
                                         .onChanged = [this, which](const QString &) {
                                             setPlaceAnchor(_fields[size_t(which)]->editor());
                                         }});
        _fields[size_t(which)] = field;
        // Lets `eventFilter` see the editor gain focus, which is how `_inUse` is kept up to date.
        field->editor()->installEventFilter(this);
        _stack->add(field);
        if (which != PortField::mixed)
            _stack->toggle(field, false, ui::Anim::instant);
    }
    _box = new AnimatedSizeBox(nullptr, _st.resize);
    _box->setChild(_stack);

    _more = new Button(ButtonKind::icon, this);
    _more->setOnPressed([this] { handleMore(); });
    _reset = dialogparts::textButton(texts.reset(), [this] { handleReset(); });
    _submit = dialogparts::textButton(texts.submit(), [this] { handleUpdate(); });

    setTitle(texts.port());
    setContent(_box);
    setInitialFocus(field(PortField::mixed)->editor());
    setActions({_reset, _submit});
    // Comes last because it needs the stack and `_more`; it also gives that button its first icon
    // and tooltip.
    setExpanded(false);
}

QStringList PortDialog::textsBeside(PortField which) const
{
    QStringList others;
    for (const PortField other : allFields) {
        if (other != which)
            others.append(field(other)->text());
    }
    return others;
}

// Reads the current text and only returns the message; showing one is left to the field's own
// `validate`.
std::optional<QString> PortDialog::check(PortField which) const
{
    return validatePort(which, field(which)->text(), textsBeside(which), currentAppLocalizations());
}

bool PortDialog::validateShown()
{
    bool valid = true;
    for (const PortField which : allFields) {
        // `validate()` stands before `&& valid` so that it runs for each shown field. The other
        // way round, the first error would keep later fields from showing theirs.
        if (which == PortField::mixed || _expanded)
            valid = field(which)->validate() && valid;
    }
    return valid;
}

void PortDialog::handleUpdate()
{
    // Checks without showing messages, since a field in error may still be hidden. Stopping at the
    // first error is enough here.
    bool valid = true;
    for (const PortField which : allFields)
        valid = valid && !check(which);
    if (valid) {
        // After the checks every text parses, so the fallback of 0 does not come into play.
        const auto port = [this](PortField which) { return portNumber(field(which)->text()).value_or(0); };
        const PortSet ports{.mixed = port(PortField::mixed),
                            .http = port(PortField::http),
                            .socks = port(PortField::socks),
                            .redir = port(PortField::redir),
                            .tproxy = port(PortField::tproxy)};
        if (_intents.submitted)
            _intents.submitted(ports);
        popDialog(this, true);
        return;
    }
    // The anchor has to be set before messages or further fields change the dialog's height.
    holdFieldInUse();
    if (_expanded) {
        (void)validateShown();
        return;
    }
    // The entry in error may be hidden: show the four, then their messages
    // once they have their places.
    setExpanded(true);
    // The dialog may be closed before the frame is over, hence the guarded pointer.
    QPointer<PortDialog> self(this);
    ui::FrameTicker::of(this).addPostFrameCallback(
        [self] {
            if (self)
                (void)self->validateShown();
        },
        this);
}

namespace {

// `asking` points into the dialog, so it may be written only after the dialog is known to exist.
// `reset` is a copy held by the coroutine.
QCoro::Task<> askReset(QPointer<PortDialog> dialog, std::function<void()> reset, bool *asking)
{
    const AppLocalizations &texts = currentAppLocalizations();
    QCoro::Task<std::optional<bool>> asked = showMessageDialog(MessageDialog{.text = texts.resetTip()});
    const std::optional<bool> confirmed = co_await std::move(asked);
    if (!dialog)
        co_return;
    *asking = false;
    // Covers both a no and a dismissal without an answer. The flag is already cleared, so the
    // button works again.
    if (confirmed != true)
        co_return;
    if (reset)
        reset();
    popDialog(dialog.data(), true);
}

} // namespace

void PortDialog::handleReset()
{
    // Sets the flag and reads its old value in one step: a second press while the question is open
    // finds true and does nothing.
    if (std::exchange(_asking, true))
        return;
    cells::spawn(askReset(QPointer<PortDialog>(this), _intents.reset, &_asking), QStringLiteral("resetting the ports"));
}

void PortDialog::holdFieldInUse()
{
    QWidget *editor = field(_inUse)->editor();
    // Submit may have taken the focus; the field gets it back.
    if (!editor->hasFocus())
        editor->setFocus(Qt::OtherFocusReason);
    setPlaceAnchor(editor);
}

void PortDialog::handleMore()
{
    // Expand and Collapse lay the dialog out afresh, centred.
    setPlaceAnchor(nullptr);
    setExpanded(!_expanded);
}

bool PortDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        for (const PortField which : allFields) {
            if (field(which)->editor() == watched)
                _inUse = which;
        }
    }
    // The event is passed on, as the filter only takes note of the focus.
    return CommonDialog::eventFilter(watched, event);
}

// Only visibility changes. The hidden fields keep their texts, which are still checked and
// submitted.
void PortDialog::setExpanded(bool expanded)
{
    _expanded = expanded;
    for (const PortField which : allFields) {
        if (which != PortField::mixed)
            _stack->toggle(field(which), expanded, ui::Anim::instant);
    }
    const AppLocalizations &texts = currentAppLocalizations();
    _more->setIcon(expanded ? configglyphs::unfoldLess() : configglyphs::unfoldMore());
    _more->setTooltip(expanded ? texts.showLess() : texts.showMore());
    updateGeometry();
}

void PortDialog::placeMore()
{
    const Geometry g = geometryFor(windowSize());
    if (g.actions.isEmpty())
        return;
    // The row's start, level with the text buttons packed at its end.
    const QSize size = _more->sizeHint();
    const QRect row = g.actions.first();
    const int start = defaultDialog.actionsPadding.left();
    // Right to left, the position is mirrored: with a width of 400, a start of 24 and a button 40
    // wide, x is 336.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - start - size.width() : start;
    _more->setGeometry(x, row.center().y() - size.height() / 2, size.width(), size.height());
}

void PortDialog::resizeEvent(QResizeEvent *event)
{
    CommonDialog::resizeEvent(event);
    // The button is positioned by hand, so it has to follow each new size, once the base class has
    // handled it.
    placeMore();
}

void PortDialog::changeEvent(QEvent *event)
{
    CommonDialog::changeEvent(event);
    // A change of direction need not change the size, so no resize event can be counted on to move
    // the button to the other side.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeMore();
}
