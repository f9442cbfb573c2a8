#pragma once

// The base of every widget of the kit and of every screen.
//
// - A lifetime: clean-ups (subscriptions, listeners, objects the widget
//   holds) run last-in-first-out when ~View begins, before Qt deletes the
//   children, so nothing a clean-up or a late notification reaches is gone.
// - Scoped values without event handling by hand: `onScope<S>(fn)` runs fn
//   with the nearest scope's value once the widget is in its tree, and again
//   whenever that value changes.
// - The look (platform/ui/look/look.h): `look()` at paint time; a new look
//   repaints the widget and calls `lookChanged()` for what sizes depend on.
// - Texts that follow the language: `onTexts(fn)` sets the widget's texts
//   now and again whenever the look's locale changes, so a widget built
//   before a language change shows the new language without being rebuilt.
// - Height for width: the parent sets the width (`resizeToWidth`), the view
//   answers its height (`heightForWidth`).
// - Show, hide and toggle take `Anim::animated` (a short fade painted from a
//   snapshot) or `Anim::instant`.
//
//   class Badge final : public ui::View
//   {
//   public:
//       explicit Badge(QWidget *parent) : View(parent)
//       {
//           onScope<ui::PageActivityScope>([this](bool active) { _ticking = active; }, true);
//       }
//       int heightForWidth(int) const override { return 24; }
//   protected:
//       void paintEvent(QPaintEvent *) override
//       {
//           QPainter p(this);
//           p.fillRect(rect(), look().color(&colour::ColorScheme::primaryContainer));
//       }
//   };

#include "platform/ui/look/look.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

namespace ui {

class AnimationController;

enum class Anim { instant, animated };

// Clean-ups that run last-in-first-out, once, when the lifetime ends.
class Lifetime final
{
public:
    Lifetime() = default;
    ~Lifetime() { destroy(); }
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;

    void add(std::function<void()> cleanUp);
    // Keeps `object` until the lifetime ends; gives it back.
    template <class T>
    T &hold(std::unique_ptr<T> object)
    {
        T *raw = object.get();
        add([owned = std::shared_ptr<T>(std::move(object))]() mutable { owned.reset(); });
        return *raw;
    }
    // Runs the clean-ups now, the last added first; a clean-up added while
    // they run runs too.
    void destroy();
    [[nodiscard]] bool empty() const { return _cleanUps.empty(); }

private:
    std::vector<std::function<void()>> _cleanUps;
};

class View : public QWidget
{
public:
    explicit View(QWidget *parent = nullptr);
    // Ends the lifetime before QWidget's destructor deletes the children.
    ~View() override;

    [[nodiscard]] Lifetime &lifetime() { return _lifetime; }

    // The look of the nearest LookScope (else the current one). Cheap: the
    // scope is looked up once and again only when the tree changes.
    [[nodiscard]] const Look &look() const;
    [[nodiscard]] LookPtr lookPtr() const;

    // Runs `fn(value)` with the value of the nearest scope S above this
    // widget: at once when one is found, else as soon as the widget is
    // placed in a tree that has one (until then `fallback`, when given),
    // and again whenever the value changes.
    template <class S>
    void onScope(std::function<void(const typename S::ValueType &)> fn,
                 std::optional<typename S::ValueType> fallback = std::nullopt)
    {
        auto read = [this, fn = std::move(fn), fallback = std::move(fallback)](bool depend) {
            S *scope = depend ? S::dependOn(this) : S::nearest(this);
            if (scope)
                fn(scope->value());
            else if (fallback)
                fn(*fallback);
            return scope != nullptr;
        };
        addScopeReader(typeid(S), std::move(read));
    }

    // Runs `fn` now and again whenever the look this view paints with comes
    // in another locale (the new language's messages are loaded by then):
    // the one place where a widget reads its texts.
    void onTexts(std::function<void()> fn);

    // How a text that a widget holds is read again in a new language: the
    // same message in the current language when the text is one, else the
    // text unchanged (the application installs its catalogue's). Every
    // view's accessible name, description and tooltip follow it by
    // themselves; a view that holds other texts passes them through it in
    // its `onTexts`.
    static void setTextRelabel(std::function<QString(const QString &)> relabel);
    [[nodiscard]] static QString relabel(const QString &text);

    // Every view of the tree under `root` (itself included) reads its
    // scopes again, as after a move into another tree: a page moved whole
    // to another navigator finds the scopes of its new place.
    static void rescopeTree(QWidget *root);

    // Sets the width and takes the height this view answers for it.
    void resizeToWidth(int width);
    // The height at `width`; by default the size hint's height.
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

    void showAnimated(Anim anim = Anim::animated);
    void hideAnimated(Anim anim = Anim::animated);
    void toggle(bool shown, Anim anim = Anim::animated);
    // The state the last show, hide or toggle asked for (a fade may still
    // be running).
    [[nodiscard]] bool isShownTarget() const { return _shownTarget; }
    // True while a show or hide fade runs.
    [[nodiscard]] bool isFading() const;

protected:
    // The look is first known (just before the first show) or changed (a
    // new theme; the view has been asked to repaint): override to set what
    // fonts, sizes or cached pixmaps depend on it.
    virtual void lookChanged() {}

    bool event(QEvent *event) override;

private:
    struct ScopeReader
    {
        std::type_index type;
        // Reads the scope (with a dependency when asked); true when found.
        std::function<bool(bool depend)> read;
        bool found = false;
    };

    void addScopeReader(std::type_index type, std::function<bool(bool)> read);
    void resolveScopes();
    // Reads every scope again and restyles when the look is another one.
    void moved();
    // Calls lookChanged() with the look the view paints with, and keeps
    // which one that was.
    void restyle();
    // Whether the last restyle was with the look the view paints with now.
    [[nodiscard]] bool styledWithLook() const;
    void invalidateLook();
    void fade(bool show, Anim anim);

    mutable LookPtr _look;
    mutable bool _lookFromScope = false;
    // The look of the last restyle; not kept alive by the view.
    std::weak_ptr<const Look> _styledWith;
    std::vector<ScopeReader> _scopeReaders;
    bool _shownTarget = true;
    // The snapshot painted while a fade runs.
    QPointer<QWidget> _fade;
    // Declared last: destroyed first when ~View has ended it already.
    Lifetime _lifetime;
};

} // namespace ui
