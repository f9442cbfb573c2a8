#pragma once

// Keeps a page that is not in front from moving when the on-screen keyboard
// or the bottom padding changes for another page.
//
// The hold hands its child the bottom padding (SafeAreaScope) and the
// keyboard inset (KeyboardInsetScope) it lives under. A page that is not in
// front (its route is not the current one, or a PageActivityScope above
// says inactive) keeps the pair it last showed: it follows a shrinking or
// equal keyboard inset, padding included, and ignores a growing one. Back
// in front it keeps a held, smaller inset until the live one is no longer
// above it, or until a field inside the hold takes the focus: a page the
// user types in always follows the keyboard.
//
//   auto *page = new ui::KeyboardInsetHold(new SettingsPage);

#include "platform/ui/controls/view.h"

#include <QMarginsF>
#include <QMetaObject>
#include <QPointer>

#include <optional>

namespace ui {

class KeyboardInsetScope;
class Navigator;
class SafeAreaScope;

// Marks `widget` as a focus scope: a widget that holds the focus for a
// whole page (a page's focus scope) while no control of it has it. Such a
// widget holding the focus is not focus inside a page.
void markFocusScope(QWidget *widget);
[[nodiscard]] bool isFocusScope(const QWidget *widget);

// The bottom of the view covered by system areas (padding) and by the
// on-screen keyboard (inset), in logical pixels.
struct InsetPair
{
    double bottomPadding = 0;
    double bottomInset = 0;

    friend bool operator==(const InsetPair &, const InsetPair &) = default;
};

class KeyboardInsetHold final : public View
{
public:
    // Takes `child` and lays it out to fill the hold.
    explicit KeyboardInsetHold(QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    // The pair held now; none while the hold follows the live values.
    [[nodiscard]] std::optional<InsetPair> held() const { return _held; }
    // What the child sees now.
    [[nodiscard]] InsetPair shown() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    [[nodiscard]] bool hasFocusInside() const;
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] std::optional<InsetPair> nextHeld(const InsetPair &current) const;
    void watchNavigator();

    QPointer<QWidget> _child;
    SafeAreaScope *_safeArea;
    KeyboardInsetScope *_keyboard;
    QMarginsF _liveSafeArea;
    double _liveInset = 0;
    bool _pageActive = true;
    std::optional<InsetPair> _lastShown;
    std::optional<InsetPair> _held;
    QPointer<Navigator> _navigator;
    QMetaObject::Connection _history;
    // Polished in its tree: the first build happens then, never while the
    // page around the hold is still being put together.
    bool _placed = false;
};

} // namespace ui
