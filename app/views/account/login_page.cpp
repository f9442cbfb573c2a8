/*
 * Builds both sign-in forms inside one card and moves between them by visibility. State comes in
 * through a single watch: loginContent feeds _setContent, which picks the form, fills the email
 * once and labels the clear-service button. Requests go out the other way: a button or a submitted
 * field calls _signIn or _verifyCode, which validate, copy their values and hand _run a closure to
 * await. _busy ties these paths together: _run holds it around a request, and _signIn, _verifyCode
 * and _goBack return early meanwhile. A request's outcome does not switch the form itself; that
 * comes with new content.
 */
#include "app/views/account/login_page.h"

#include "app/common/net/lm_api.h"
#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/icons/account_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/l10n/l10n.h"
#include "app/widgets/account_portal/lm_app_icon.h"
#include "app/widgets/account_portal/lm_card.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_submit_button.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/boxes/surface_box.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/scroll/scroll_bar.h"

#include "platform/cells/cells.h"
#include "platform/cells/task.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using lmtext::text;

// Plain text is set outright because a QLabel otherwise guesses, and would render a value that
// looks like markup as rich text. Font and colour are left to lookChanged.
QLabel *plainLabel(const QString &value, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

Button *textButton(const QString &label, QWidget *parent)
{
    auto *button = new Button(ButtonKind::text, parent);
    button->setLabel(label);
    return button;
}

} // namespace

LmLoginPage::LmLoginPage(QWidget *parent)
    : Screen(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without this the body would keep its size hint instead of filling the viewport, and the
    // stretches further down would have no spare height to centre the column in.
    scroll->setWidgetResizable(true);
    // The kit's bar over the area, as every other scroll area has: Qt's own
    // bars would paint in the platform's light colours on the dark window.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new CommonScrollBar(scroll, nullptr);
    outer->addWidget(scroll);

    // The page stands on the theme's surface.
    auto *body = new SurfaceBox({.role = &colour::ColorScheme::surface}, scroll);
    auto *bodyContent = new QWidget;
    body->setChild(bodyContent);
    scroll->setWidget(body);
    // The 22 at the sides lie inside the column, so that the card's shadow,
    // a sibling grown past the card, spreads there instead of being cut at
    // the card's own edges.
    constexpr int side = 22;
    auto *centre = new QHBoxLayout(bodyContent);
    centre->setContentsMargins(0, 32, 0, 32);
    auto *column = new QWidget(bodyContent);
    // The cap counts the side room too: 400 + 2 * 22 = 444 for the column leaves 400 for the card.
    // In a page 1000 wide the sides then get (1000 - 444) / 2 = 278 each.
    column->setMaximumWidth(400 + 2 * side);
    // The column takes the width up to its cap; the sides share the rest.
    centre->addStretch(1);
    centre->addWidget(column, 1000);
    centre->addStretch(1);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(side, 0, side, 0);
    layout->setSpacing(0);
    // Centred in the height too: the stretches above and below share what
    // the column does not fill.
    layout->addStretch(1);

    // The header.
    layout->addWidget(new LmAppIcon(column), 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    _title = plainLabel(text(lmtext::kAppName), column);
    layout->addWidget(_title);
    layout->addSpacing(6);
    _tagline = plainLabel(text(lmtext::kLoginTagline), column);
    layout->addWidget(_tagline);
    layout->addSpacing(24);

    // The card with the form.
    auto *form = new QWidget;
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    auto *card = new LmCard(form, QMarginsF(20, 22, 20, 18), column);
    layout->addWidget(card);

    // The password form's fields.
    _passwordForm = new QWidget(form);
    auto *passwordLayout = new QVBoxLayout(_passwordForm);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    passwordLayout->setSpacing(14);
    _email = new TextFormField({.label = text(lmtext::kEmailLabel),
                                .action = FieldAction::next,
                                .validator = &checkLoginEmail,
                                .leadingGlyph = &accountglyphs::envelope()},
                               _passwordForm, lmTextInput);
    _email->setObjectName(QStringLiteral("lmLoginEmail"));
    // The password is checked as typed: a space may be part of it.
    _password = new SecretTextFormField({.label = text(lmtext::kPasswordLabel),
                                         .action = FieldAction::done,
                                         .validator = &checkLoginPassword,
                                         .onSubmitted = [this](const QString &) { _signIn(); },
                                         .leadingGlyph = &accountglyphs::padlock()},
                                        _passwordForm, lmTextInput);
    _password->setObjectName(QStringLiteral("lmLoginPassword"));
    passwordLayout->addWidget(_email);
    passwordLayout->addWidget(_password);
    formLayout->addWidget(_passwordForm);

    // The two-step form's prompt and field.
    _twoFactorForm = new QWidget(form);
    auto *codeLayout = new QVBoxLayout(_twoFactorForm);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(14);
    _prompt = plainLabel(text(lmtext::kTwoFactorPrompt), _twoFactorForm);
    // Replaces the centring that plainLabel gives, so that the prompt starts at the left edge of
    // its form.
    _prompt->setAlignment(Qt::AlignLeft);
    _code = new TextFormField({.label = text(lmtext::kCodeLabel),
                               .action = FieldAction::done,
                               .validator = &checkLoginCode,
                               .onSubmitted = [this](const QString &) { _verifyCode(); },
                               .leadingGlyph = &accountglyphs::shieldCheck()},
                              _twoFactorForm, lmTextInput);
    _code->setObjectName(QStringLiteral("lmLoginCode"));
    codeLayout->addWidget(_prompt);
    codeLayout->addWidget(_code);
    formLayout->addWidget(_twoFactorForm);

    // The error line, 14 below the field above it, shown as plain text: the
    // service's messages come from outside.
    _errorRow = new QWidget(form);
    auto *errorLayout = new QHBoxLayout(_errorRow);
    // The gap of 14 is a margin of the row itself, so it goes when the row is hidden. As a spacing
    // in formLayout it would stay behind as an empty strip.
    errorLayout->setContentsMargins(0, 14, 0, 0);
    errorLayout->setSpacing(6);
    errorLayout->addWidget(new GlyphIcon(_errorRow, accountglyphs::exclamationCircle(), {.size = 17, .color = kLmRed}),
                           0, Qt::AlignTop);
    _error = new QLabel(_errorRow);
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setObjectName(QStringLiteral("lmLoginError"));
    errorLayout->addWidget(_error, 1);
    _errorRow->hide();
    formLayout->addWidget(_errorRow);
    formLayout->addSpacing(18);

    _login = new LmSubmitButton(text(lmtext::kLogin), form);
    _login->setObjectName(QStringLiteral("lmLoginSubmit"));
    // The button and the password field's submit both end in _signIn, so the busy check and the
    // validation hold for either way in. The code field and _verify share _verifyCode likewise.
    _login->setOnTap([this] { _signIn(); });
    formLayout->addWidget(_login);
    _verify = new LmSubmitButton(text(lmtext::kVerify), form);
    _verify->setObjectName(QStringLiteral("lmLoginVerify"));
    _verify->setOnTap([this] { _verifyCode(); });
    formLayout->addWidget(_verify);
    formLayout->addSpacing(8);

    _links = new QWidget(form);
    auto *links = new QHBoxLayout(_links);
    links->setContentsMargins(0, 0, 0, 0);
    _register = textButton(text(lmtext::kRegister), _links);
    _register->setOnPressed([this] { _openLink(Link::registration); });
    _forgot = textButton(text(lmtext::kForgotPassword), _links);
    _forgot->setOnPressed([this] { _openLink(Link::forgotPassword); });
    links->addWidget(_register);
    links->addStretch(1);
    links->addWidget(_forgot);
    formLayout->addWidget(_links);
    _back = textButton(text(lmtext::kBackToLogin), form);
    _back->setOnPressed([this] { _goBack(); });
    formLayout->addWidget(_back, 0, Qt::AlignHCenter);

    layout->addSpacing(16);
    _support = textButton(text(lmtext::kSupport), column);
    _support->setIcon(accountglyphs::headset());
    _support->setOnPressed([this] { _openLink(Link::support); });
    layout->addWidget(_support, 0, Qt::AlignHCenter);
    // Made without a label: the wording depends on where clearing leads, which _setContent learns
    // from the content before it shows the button.
    _clearServiceButton = textButton(QString(), column);
    _clearServiceButton->setObjectName(QStringLiteral("lmLoginClearService"));
    _clearServiceButton->setOnPressed([this] { _clearService(); });
    _clearServiceButton->hide();
    layout->addWidget(_clearServiceButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // Has to follow the building of the labels, since it dereferences _title, _tagline, _prompt
    // and _error.
    lookChanged();
    _setForm(LoginForm::password);
    // Set up last, because _setContent reaches into the email field, the code field, both forms
    // and the clear-service button.
    watch().part([this](cells::Ref &ref) { _setContent(loginContent(ref)); });
}

// Sets the fonts and colours of the page's own labels from the current look. The constructor calls
// it once for the first look, so a label added here must exist before that call.
void LmLoginPage::lookChanged()
{
    const auto styled = [this](QLabel *label, const ui::TextStyle &style) {
        label->setFont(style.font(look().textScale()));
        QPalette palette = label->palette();
        // A style without a colour of its own falls back to the scheme's on-surface; the error
        // line brings kLmRed and keeps it.
        palette.setColor(QPalette::WindowText, style.color.value_or(look().color(&colour::ColorScheme::onSurface)));
        label->setPalette(palette);
    };
    styled(_title, lmTitleStyle(look(), 27));
    styled(_tagline, lmCaptionStyle(look(), 14));
    styled(_prompt, lmCaptionStyle(look(), 14));
    styled(_error, lmCaptionStyle(look(), 13, 400, kLmRed));
}

// The two groups are exact opposites, so one form's fields and buttons show at a time. Hiding
// keeps what was typed, and the error row is left alone: its visibility belongs to _setError.
void LmLoginPage::_setForm(LoginForm form)
{
    _form = form;
    const bool password = form == LoginForm::password;
    _passwordForm->setVisible(password);
    _login->setVisible(password);
    _links->setVisible(password);
    _twoFactorForm->setVisible(!password);
    _verify->setVisible(!password);
    _back->setVisible(!password);
}

QString LmLoginPage::errorText() const
{
    // Asks for the row's own hidden flag. isVisible() would also be false while the page or a
    // parent is not shown, and an error already set would then read as empty.
    return _errorRow->isHidden() ? QString() : _error->text();
}

void LmLoginPage::_setContent(const LoginContent &content)
{
    // Only the first content fills the email. Content also arrives when the form switches, and
    // filling the field again would overwrite what the user has typed since.
    if (!_emailStarted) {
        _emailStarted = true;
        _email->setText(content.email);
    }
    const AppLocalizations &texts = currentAppLocalizations();
    // With no way out the old label stays, which does no harm as the button is hidden just below.
    switch (content.wayOut) {
    case LoginContent::WayOut::none:
        break;
    case LoginContent::WayOut::toBuiltIn:
        _clearServiceButton->setLabel(texts.accountServiceClearToBuiltIn());
        break;
    case LoginContent::WayOut::withoutAccount:
        _clearServiceButton->setLabel(texts.accountServiceClear());
        break;
    }
    _clearServiceButton->setVisible(content.wayOut != LoginContent::WayOut::none);
    // Compared before _setForm overwrites _form. The focus then moves only on the step into the
    // two-step form; further content for the same form leaves it where the user put it.
    const bool changed = content.form != _form;
    _setForm(content.form);
    if (changed && _form == LoginForm::twoFactor)
        _code->editor()->setFocus(Qt::OtherFocusReason);
}

void LmLoginPage::_signIn()
{
    if (_busy)
        return;
    // Both validators run before either result is tested. Joined in one && expression, a bad email
    // would skip the password check, and the user would learn of the second mistake only on the
    // next try.
    const bool emailOk = _email->validate();
    const bool passwordOk = _password->validate();
    if (!emailOk || !passwordOk)
        return;
    const std::shared_ptr<LmAccount> account = container().read(lmAccountProvider);
    // The email loses the spaces around it, so " name " is sent as "name"; the password goes out
    // exactly as typed.
    const QString email = _email->text().trimmed();
    const QString password = _password->text();
    // The closure holds copies and a shared pointer to the account, not the page or its fields, so
    // the request can finish after the page has been destroyed.
    cells::spawn(_run([account, email, password]() { return account->login(email, password); }),
                 QStringLiteral("signing in"));
}

void LmLoginPage::_verifyCode()
{
    if (_busy || !_code->validate())
        return;
    const std::shared_ptr<LmAccount> account = container().read(lmAccountProvider);
    const QString code = _code->text().trimmed();
    cells::spawn(_run([account, code]() { return account->submitTwoFactor(code); }),
                 QStringLiteral("verifying the code"));
}

void LmLoginPage::_goBack()
{
    if (_busy)
        return;
    // Clears the code, so that a later two-step round starts with an empty field. The email and
    // password are left as they are.
    _code->setText(QString());
    _setError(QString());
    // Does not go through _run, so it neither sets _busy nor reports into the error line. The
    // password form returns when the watch delivers content that asks for it.
    cells::spawn(container().read(lmAccountProvider)->cancelTwoFactor(), QStringLiteral("going back to the sign-in"));
}

void LmLoginPage::_clearService()
{
    // The gate replaces this page at the change of service.
    container().read(lmAccountProvider)->setUserService({});
}

void LmLoginPage::_openLink(Link link)
{
    cells::ProviderContainer &cells = container();
    // Read at the press and copied, so the address opened is the one the account state holds at
    // that moment.
    const LmLinks links = cells.read(lmAccountStateProvider).links;
    switch (link) {
    case Link::registration:
        openLmUrl(cells, links.registerUrl);
        break;
    case Link::forgotPassword:
        openLmUrl(cells, links.forgotPassword);
        break;
    case Link::support:
        openLmUrl(cells, links.support);
        break;
    }
}

// `request` is taken by value because the callers return while it is still running: the copy lives
// in the coroutine's frame and keeps the closure's captures alive until the await ends.
QCoro::Task<> LmLoginPage::_run(std::function<QCoro::Task<>()> request)
{
    if (_busy)
        co_return;
    // Taken before the first suspension, while `this` is certainly alive; after the await it is
    // the only way to tell.
    const QPointer<LmLoginPage> self(this);
    _setBusy(true);
    _setError(QString());
    // The catch blocks write to this local, not to the page, because they run before it is known
    // whether the page still exists.
    QString failure;
    try {
        co_await request();
    } catch (const LmApiException &e) {
        failure = e.message();
    } catch (...) {
        failure = text(lmtext::kOperationFailed);
    }
    // A successful sign-in replaces the page: touch nothing then.
    if (!self)
        co_return;
    _setBusy(false);
    if (!failure.isEmpty())
        _setError(failure);
}

// Both submit buttons get the state whichever form is showing, so a form switch during a request
// cannot bring up a button that looks idle.
void LmLoginPage::_setBusy(bool busy)
{
    _busy = busy;
    _login->setBusy(busy);
    _verify->setBusy(busy);
    _back->setEnabled(!busy);
}

// An empty value clears the text and hides the row with its icon; _run and _goBack use it that way
// to drop an old error.
void LmLoginPage::_setError(const QString &value)
{
    _error->setText(value);
    _errorRow->setVisible(!value.isEmpty());
}
