#include "app/views/account/login_page.h"

#include "app/common/net/lm_api.h"
#include "app/models/account_portal.h"
#include "app/providers/action/lm_account.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"

#include "platform/cells/cells.h"
#include "platform/cells/task.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using lmtext::text;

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
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);

    auto *body = new QWidget(scroll);
    scroll->setWidget(body);
    auto *centre = new QHBoxLayout(body);
    centre->setContentsMargins(22, 32, 22, 32);
    auto *column = new QWidget(body);
    column->setMaximumWidth(400);
    centre->addWidget(column, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    layout->addWidget(plainLabel(text(lmtext::kAppName), column));
    layout->addWidget(plainLabel(text(lmtext::kLoginTagline), column));

    // The password form.
    _passwordForm = new QWidget(column);
    auto *passwordLayout = new QVBoxLayout(_passwordForm);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    passwordLayout->setSpacing(14);
    _email = new TextFormField({.label = text(lmtext::kEmailLabel),
                                .action = FieldAction::next,
                                .validator = &checkLoginEmail},
                               _passwordForm);
    _email->setObjectName(QStringLiteral("lmLoginEmail"));
    // The password is checked as typed: a space may be part of it.
    _password = new SecretTextFormField({.label = text(lmtext::kPasswordLabel),
                                         .action = FieldAction::done,
                                         .validator = &checkLoginPassword,
                                         .onSubmitted = [this](const QString &) { _signIn(); }},
                                        _passwordForm);
    _password->setObjectName(QStringLiteral("lmLoginPassword"));
    _login = new Button(ButtonKind::filled, _passwordForm);
    _login->setObjectName(QStringLiteral("lmLoginSubmit"));
    _login->setLabel(text(lmtext::kLogin));
    _login->setOnPressed([this] { _signIn(); });
    auto *links = new QHBoxLayout;
    _register = textButton(text(lmtext::kRegister), _passwordForm);
    _register->setOnPressed([this] { _openLink(Link::registration); });
    _forgot = textButton(text(lmtext::kForgotPassword), _passwordForm);
    _forgot->setOnPressed([this] { _openLink(Link::forgotPassword); });
    links->addWidget(_register);
    links->addStretch(1);
    links->addWidget(_forgot);
    passwordLayout->addWidget(_email);
    passwordLayout->addWidget(_password);
    passwordLayout->addWidget(_login);
    passwordLayout->addLayout(links);
    layout->addWidget(_passwordForm);

    // The two-step form.
    _twoFactorForm = new QWidget(column);
    auto *codeLayout = new QVBoxLayout(_twoFactorForm);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(14);
    _code = new TextFormField({.label = text(lmtext::kCodeLabel),
                               .action = FieldAction::done,
                               .validator = &checkLoginCode,
                               .onSubmitted = [this](const QString &) { _verifyCode(); }},
                              _twoFactorForm);
    _code->setObjectName(QStringLiteral("lmLoginCode"));
    _verify = new Button(ButtonKind::filled, _twoFactorForm);
    _verify->setObjectName(QStringLiteral("lmLoginVerify"));
    _verify->setLabel(text(lmtext::kVerify));
    _verify->setOnPressed([this] { _verifyCode(); });
    _back = textButton(text(lmtext::kBackToLogin), _twoFactorForm);
    _back->setOnPressed([this] { _goBack(); });
    codeLayout->addWidget(_code);
    codeLayout->addWidget(_verify);
    codeLayout->addWidget(_back);
    layout->addWidget(_twoFactorForm);

    // The error line, shown as plain text: the service's messages come from
    // outside.
    _error = plainLabel(QString(), column);
    _error->setObjectName(QStringLiteral("lmLoginError"));
    QPalette palette = _error->palette();
    palette.setColor(QPalette::WindowText, kLmRed);
    _error->setPalette(palette);
    _error->hide();
    layout->addWidget(_error);

    _support = textButton(text(lmtext::kSupport), column);
    _support->setOnPressed([this] { _openLink(Link::support); });
    layout->addWidget(_support, 0, Qt::AlignHCenter);

    watch().part([this](cells::Ref &ref) { _setContent(loginContent(ref)); });
}

QString LmLoginPage::errorText() const
{
    return _error->isHidden() ? QString() : _error->text();
}

void LmLoginPage::_setContent(const LoginContent &content)
{
    if (!_emailStarted) {
        _emailStarted = true;
        _email->setText(content.email);
    }
    const bool changed = content.form != _form;
    _form = content.form;
    _passwordForm->setVisible(_form == LoginForm::password);
    _twoFactorForm->setVisible(_form == LoginForm::twoFactor);
    if (changed && _form == LoginForm::twoFactor)
        _code->editor()->setFocus(Qt::OtherFocusReason);
}

void LmLoginPage::_signIn()
{
    if (_busy)
        return;
    const bool emailOk = _email->validate();
    const bool passwordOk = _password->validate();
    if (!emailOk || !passwordOk)
        return;
    const std::shared_ptr<LmAccount> account = container().read(lmAccountProvider);
    const QString email = _email->text().trimmed();
    const QString password = _password->text();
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
    _code->setText(QString());
    _setError(QString());
    cells::spawn(container().read(lmAccountProvider)->cancelTwoFactor(), QStringLiteral("going back to the sign-in"));
}

void LmLoginPage::_openLink(Link link)
{
    cells::ProviderContainer &cells = container();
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

QCoro::Task<> LmLoginPage::_run(std::function<QCoro::Task<>()> request)
{
    if (_busy)
        co_return;
    const QPointer<LmLoginPage> self(this);
    _setBusy(true);
    _setError(QString());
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

void LmLoginPage::_setBusy(bool busy)
{
    _busy = busy;
    _login->setEnabled(!busy);
    _verify->setEnabled(!busy);
    _back->setEnabled(!busy);
}

void LmLoginPage::_setError(const QString &value)
{
    _error->setText(value);
    _error->setVisible(!value.isEmpty());
}
