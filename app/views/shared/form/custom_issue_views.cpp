/*
 * Turns configuration issues into localized text and shows that text in several forms.
 * customIssueMessage() words one issue and customIssuesMessage() a whole list; the button and the
 * banners all take their text from the latter. The button keeps the text and opens it in a dialog
 * when pressed, while the banners show it in place. The sliver banner wraps the plain one and adds
 * page margins.
 */
#include "app/views/shared/form/custom_issue_views.h"

#include "app/icons/form_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/error_banner.h"
#include "app/widgets/style/button_style.h"
#include "platform/cells/task.h"
#include "platform/ui/look/ui_layout.h"

#include <QPointer>

using namespace Qt::StringLiterals;
#include <QVBoxLayout>

namespace {

QString joined(const QList<QString> &names, const QString &separator)
{
    return QStringList(names).join(separator);
}

QString payloadMessage(const AppLocalizations &texts, RulePayloadError error)
{
    switch (error) {
    case RulePayloadError::network:
        return texts.invalidNetworkContent();
    case RulePayloadError::numberRange:
        return texts.invalidRangeContent();
    case RulePayloadError::dscpRange:
        return texts.invalidDscpContent();
    }
    // Reached only by a value outside the enum; it falls back to the network text so that the user
    // still sees a message.
    return texts.invalidNetworkContent();
}

// Joins several lambdas into one callable with an overload for each, which is the visitor
// std::visit needs below.
template <class... F>
struct Overloaded : F...
{
    using F::operator()...;
};
// Lets the compiler deduce the base types from the lambdas in the braces.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace

QString customIssueMessage(const AppLocalizations &texts, const CustomIssue &issue)
{
    // The visitor must accept every alternative of the issue's variant. A new issue type without
    // its own lambda here fails to compile instead of going unworded.
    return std::visit(
        Overloaded{
            [&](const DialerLoopIssue &i) { return texts.customIssueDialerLoop(i.proxy, i.target); },
            [&](const MissingDialerIssue &i) { return texts.customIssueMissingDialer(i.name); },
            [&](const MissingTargetIssue &i) { return texts.invalidPolicy(i.name); },
            [&](const MissingSubRuleIssue &i) { return texts.invalidSubRule(i.name); },
            [&](const MissingRuleSetIssue &i) { return texts.invalidRuleSet(i.name); },
            [&](const InvalidPayloadIssue &i) { return payloadMessage(texts, i.error); },
            [&](const InvalidFilterIssue &i) { return texts.customIssueInvalidFilter(i.name, i.message); },
            [&](const InvalidEmptyFallbackIssue &i) { return texts.customIssueInvalidEmptyFallback(i.name); },
            [&](const GroupLoopIssue &i) { return texts.customIssueGroupLoop(joined(i.names, u" › "_s)); },
            [&](const NoProxySourceIssue &) { return texts.customIssueNoProxySource(); },
            [&](const MissingProvidersIssue &i) { return texts.customIssueMissingProviders(joined(i.names, u", "_s)); },
            [&](const MissingProxiesIssue &i) { return texts.customIssueMissingProxies(joined(i.names, u", "_s)); },
            [&](const CoreRejectedIssue &i) { return texts.customIssueCoreRejected(i.message); },
            [&](const DuplicateNameIssue &i) { return texts.customIssueDuplicateName(i.name); },
            [&](const ReservedNameIssue &i) { return texts.customIssueReservedName(i.name); },
            [&](const EmptyNameIssue &) { return texts.customIssueEmptyName(); },
        },
        issue.value());
}

QString customIssuesMessage(const AppLocalizations &texts, const CustomIssues &issues)
{
    // A single issue is shown bare; two give "• first" and "• second" on separate lines. No issues
    // give an empty string, which CustomIssuesBanner::setIssues() takes as nothing to show.
    if (issues.size() == 1)
        return customIssueMessage(texts, issues.first());
    QStringList lines;
    for (const CustomIssue &issue : issues)
        lines.append(u"• "_s + customIssueMessage(texts, issue));
    return lines.join(u'\n');
}

namespace {

// The message is taken by value, so the dialog keeps its text even if the button gets a new
// message or is destroyed while the coroutine runs.
QCoro::Task<> showTip(QString message)
{
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog tip{.text = std::move(message), .title = texts.tip()};
    (void)co_await showMessageDialog(std::move(tip));
}

} // namespace

InfoMessageButton::InfoMessageButton(QWidget *parent)
    : ui::View(parent)
    , _button(new Button(ButtonKind::icon, this))
{
    _button->setIcon(kitglyphs::info());
    _button->setTooltip(currentAppLocalizations().tip());
    ButtonStyle own;
    own.iconSize = 20.0;
    // Given as a function and not as a fixed colour, so the error colour is looked up when the
    // style is resolved and can follow a change of look.
    own.iconColor = ButtonStyle::P<QColor>([this](ui::WidgetStates) {
        return look().color(&colour::ColorScheme::error);
    });
    _button->setStyle(own);
    // Reads _message at the moment of the press, so the latest setMessage() counts.
    _button->setOnPressed([this] { cells::spawn(showTip(_message), u"InfoMessageButton"_s); });
}

void InfoMessageButton::setMessage(const QString &message)
{
    _message = message;
    // The icon alone says nothing to a screen reader, so the full text is also its description.
    setAccessibleDescription(message);
}

QSize InfoMessageButton::sizeHint() const
{
    return _button->sizeHint();
}

CustomIssueButton::CustomIssueButton(QWidget *parent)
    : InfoMessageButton(parent)
{
}

void CustomIssueButton::setIssues(const CustomIssues &issues)
{
    setMessage(customIssuesMessage(currentAppLocalizations(), issues));
}

CustomIssuesBanner::CustomIssuesBanner(QWidget *parent)
    : ui::View(parent)
    , _banner(new ErrorBanner)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_banner);
}

void CustomIssuesBanner::setIssues(const CustomIssues &issues, bool animated)
{
    const QString text = customIssuesMessage(currentAppLocalizations(), issues);
    // An empty text is passed as nullopt, so the banner gets no text at all instead of a blank
    // one.
    _banner->setText(text.isEmpty() ? std::nullopt : std::optional<QString>(text), animated);
}

SliverCustomIssuesBanner::SliverCustomIssuesBanner(QWidget *parent)
    : ui::View(parent)
    , _banner(new CustomIssuesBanner)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->addWidget(_banner);
}

void SliverCustomIssuesBanner::setIssues(const CustomIssues &issues, bool animated)
{
    _banner->setIssues(issues, animated);
}

// Sets the top margin anew on each show, replacing the constructor's 0. A content top padding of
// 56 gives margins of 16, 56, 16 and 0.
void SliverCustomIssuesBanner::showEvent(QShowEvent *event)
{
    // The content top inset is known once the banner is placed in its page.
    layout()->setContentsMargins(16, int(ui::contentTopPadding(this)), 16, 0);
    ui::View::showEvent(event);
}

// Completes when the dialog is done, so a caller can await it before going on. The message is
// owned by the coroutine and need not outlive the call.
QCoro::Task<> showSaveBlocked(QWidget *context, QString message)
{
    QPointer<QWidget> guard(context);
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog blocked{.text = std::move(message), .title = texts.cannotSave(), .cancelable = false};
    (void)co_await showMessageDialog(std::move(blocked));
}
