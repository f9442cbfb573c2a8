#pragma once

// The login page the sign-in gate shows while nobody is signed in: the
// password form, or the two-step form while the account waits for its code,
// in one page so that the fields live on between the two. A centred column
// at most 400 wide that scrolls, with the service's links below the form.
//
// Each request runs guarded: a second one while one runs is ignored, the
// service's refusal shows its text in the error line (anything else shows
// "操作失败，请稍后重试"), and nothing is touched once the page has gone,
// which a successful sign-in makes happen.
//
// While the service is one the user set (not the build's), a last button,
// in the interface language, clears its address: nobody is locked out by an
// address they set, restored or mistyped.

#include "app/shell/screen.h"
#include "app/views/account/login_content.h"

#include <QCoroTask>

#include <functional>

class Button;
class LmSubmitButton;
class QLabel;
class TooltipLabel;
class QScrollArea;
class TextFormField;
class SecretTextFormField;

class LmLoginPage : public Screen
{
public:
    explicit LmLoginPage(QWidget *parent = nullptr);

    [[nodiscard]] LoginForm form() const { return _form; }
    [[nodiscard]] bool isBusy() const { return _busy; }
    // The error line's text; empty while it is absent.
    [[nodiscard]] QString errorText() const;

    [[nodiscard]] TextFormField *emailField() const { return _email; }
    [[nodiscard]] SecretTextFormField *passwordField() const { return _password; }
    [[nodiscard]] TextFormField *codeField() const { return _code; }
    [[nodiscard]] LmSubmitButton *loginButton() const { return _login; }
    [[nodiscard]] LmSubmitButton *verifyButton() const { return _verify; }
    [[nodiscard]] Button *backButton() const { return _back; }
    [[nodiscard]] Button *registerButton() const { return _register; }
    [[nodiscard]] Button *forgotButton() const { return _forgot; }
    [[nodiscard]] Button *supportButton() const { return _support; }
    // Clears the service address the user set; hidden for the build's.
    [[nodiscard]] Button *clearServiceButton() const { return _clearServiceButton; }

protected:
    void lookChanged() override;

private:
    void _setContent(const LoginContent &content);
    void _setForm(LoginForm form);
    void _signIn();
    void _verifyCode();
    void _goBack();
    void _clearService();
    enum class Link { registration, forgotPassword, support };
    void _openLink(Link link);
    // Runs one request; see the top of this file.
    QCoro::Task<> _run(std::function<QCoro::Task<>()> request);
    void _setBusy(bool busy);
    void _setError(const QString &text);

    LoginForm _form = LoginForm::password;
    bool _busy = false;
    bool _emailStarted = false;
    QWidget *_passwordForm = nullptr;
    QWidget *_twoFactorForm = nullptr;
    TextFormField *_email = nullptr;
    SecretTextFormField *_password = nullptr;
    TextFormField *_code = nullptr;
    QWidget *_links = nullptr;
    QWidget *_errorRow = nullptr;
    QLabel *_title = nullptr;
    QLabel *_tagline = nullptr;
    QLabel *_prompt = nullptr;
    QLabel *_error = nullptr;
    LmSubmitButton *_login = nullptr;
    LmSubmitButton *_verify = nullptr;
    Button *_back = nullptr;
    Button *_register = nullptr;
    Button *_forgot = nullptr;
    Button *_support = nullptr;
    Button *_clearServiceButton = nullptr;
};
