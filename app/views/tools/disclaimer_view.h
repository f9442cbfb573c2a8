#pragma once

// The statement of terms: an intro card in the primary colour and the ten
// numbered terms in one scrolling list, a centred column at most 720 wide.
//
// In reading mode (from the tools page) it is a page in a scaffold titled
// "Disclaimer" and changes nothing. In consent mode it is the gate of the
// first start: Agree stays disabled until the list has been scrolled to its
// end (at most 1 px left below the viewport, checked after every layout, so
// a statement that fits counts as read at once; never reset). On a narrow
// view the page is a scaffold with the compact bar (Exit and Agree halves),
// on a wider one a page without an app bar, its heading first in the list
// and the regular bar (hint, Exit, Agree) below. The layout follows the
// width while the page is open; list, offset and reached end stay.
//
// Agree closes the page with true, Exit with false; any other close leaves
// without a result.
//
//   const bool agreed = co_await requestDisclaimerConsent();

#include "app/views/tools/disclaimer_content.h"

#include "app/shell/screen.h"

#include <QCoroTask>
#include <QMarginsF>
#include <QPointer>

#include <optional>

class Button;
class CommonScaffold;
class ScrollView;
namespace disclaimerparts {
class ConsentBar;
} // namespace disclaimerparts

class DisclaimerView : public Screen
{
    Q_OBJECT

public:
    explicit DisclaimerView(bool consentMode, QWidget *parent = nullptr);

    [[nodiscard]] bool isConsentMode() const { return _consentMode; }
    [[nodiscard]] bool reachedEnd() const { return _reachedEnd; }
    // The consent layout in force: compact (narrow) or regular.
    [[nodiscard]] bool isCompact() const { return _layout.compact; }
    [[nodiscard]] const disclaimer::ConsentLayout &consentLayout() const { return _layout; }

    [[nodiscard]] ScrollView *body() const { return _body; }
    // The frame around the body; null in the regular consent layout.
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    // The consent bar's buttons; null in reading mode.
    [[nodiscard]] Button *agreeButton() const { return _agree; }
    [[nodiscard]] Button *exitButton() const { return _exit; }
    // The hint of the regular bar; null in the compact one and in reading
    // mode.
    [[nodiscard]] QWidget *hint() const;
    // Left below the viewport now; none before the list's first layout.
    [[nodiscard]] std::optional<double> extentBelow() const;

    // Closes the page with the answer, as Agree (true) or Exit (false) do;
    // once.
    void answer(bool agreed);
    [[nodiscard]] bool isAnswered() const { return _answered; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyWidth(double width);
    void placeColumn();
    void checkReachedEnd();
    void refreshBar();

    bool _consentMode;
    bool _reachedEnd = false;
    bool _answered = false;
    disclaimer::ConsentLayout _layout;
    bool _placed = false;
    ScrollView *_body = nullptr;
    QWidget *_heading = nullptr;
    QWidget *_consentBox = nullptr;
    disclaimerparts::ConsentBar *_bar = nullptr;
    Button *_agree = nullptr;
    Button *_exit = nullptr;
    CommonScaffold *_scaffold = nullptr;
    QWidget *_plain = nullptr;
    QMarginsF _safeArea;
};

// Pushes the page in consent mode on the root navigator; true only when
// Agree was pressed. False without a root navigator.
[[nodiscard]] QCoro::Task<bool> requestDisclaimerConsent();
