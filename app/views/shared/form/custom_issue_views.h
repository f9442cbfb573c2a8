#pragma once

// The problems of a custom profile as text and on screen: the text of one
// issue and of a list, the tip button that shows them, the error banners
// above a form or a scrolling page, and the dialog that blocks a save.

#include "app/models/clash_config/custom_issue.h"
#include "platform/ui/controls/view.h"

#include <QCoroTask>
#include <QString>

class AppLocalizations;
class ErrorBanner;
class Button;

// The text of one issue, in the language of `texts`.
[[nodiscard]] QString customIssueMessage(const AppLocalizations &texts, const CustomIssue &issue);
// One issue: its text; several: one line per issue, each beginning with
// "• ", joined with line breaks; none: "".
[[nodiscard]] QString customIssuesMessage(const AppLocalizations &texts, const CustomIssues &issues);

// The information glyph in the error colour; a press shows `message` in a
// "Tip" dialog (whose answer is not used).
class InfoMessageButton : public ui::View
{
public:
    explicit InfoMessageButton(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    [[nodiscard]] const QString &message() const { return _message; }

    QSize sizeHint() const override;

private:
    Button *_button;
    QString _message;
};

// A tip button whose message is the text of a list of issues.
class CustomIssueButton : public InfoMessageButton
{
public:
    explicit CustomIssueButton(QWidget *parent = nullptr);
    void setIssues(const CustomIssues &issues);
};

// An error banner with the text of a list of issues; no height for none.
class CustomIssuesBanner : public ui::View
{
public:
    explicit CustomIssuesBanner(QWidget *parent = nullptr);
    // Animated grows and shrinks the banner over its duration.
    void setIssues(const CustomIssues &issues, bool animated = true);
    [[nodiscard]] ErrorBanner *banner() const { return _banner; }

private:
    ErrorBanner *_banner;
};

// The banner of a scrolling page, pinned above its content: inset 16 at
// the sides and by the content top inset above.
class SliverCustomIssuesBanner : public ui::View
{
public:
    explicit SliverCustomIssuesBanner(QWidget *parent = nullptr);
    void setIssues(const CustomIssues &issues, bool animated = true);
    [[nodiscard]] CustomIssuesBanner *banner() const { return _banner; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    CustomIssuesBanner *_banner;
};

// "Can't save" with `message` and only a Confirm button; completes when it
// is closed.
QCoro::Task<> showSaveBlocked(QWidget *context, QString message);
