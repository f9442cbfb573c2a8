#include "platform/ui/controls/view.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <QLayout>
#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

constexpr std::chrono::milliseconds kFadeDuration{200};

// Paints what lay under a view and the view's snapshot over it at the
// fade's opacity, while the real view's show or hide settles below.
class FadeOverlay final : public QWidget
{
public:
    FadeOverlay(QWidget *parent, FrameTicker &frames, QRect geometry, QPixmap under, QPixmap content, bool showing)
        : QWidget(parent)
        , _under(std::move(under))
        , _content(std::move(content))
        , _showing(showing)
        , _progress(frames, kFadeDuration)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(geometry);
        connect(&_progress, &Animation::valueChanged, this, [this] { update(); });
        raise();
        show();
    }

    AnimationController &progress() { return _progress; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, _under);
        const double shown = _showing ? _progress.value() : 1 - _progress.value();
        painter.setOpacity(std::clamp(shown, 0.0, 1.0));
        painter.drawPixmap(0, 0, _content);
    }

private:
    QPixmap _under;
    QPixmap _content;
    bool _showing;
    AnimationController _progress;
};

} // namespace

void Lifetime::add(std::function<void()> cleanUp)
{
    _cleanUps.push_back(std::move(cleanUp));
}

void Lifetime::destroy()
{
    while (!_cleanUps.empty()) {
        std::function<void()> last = std::move(_cleanUps.back());
        _cleanUps.pop_back();
        if (last)
            last();
    }
}

View::View(QWidget *parent)
    : QWidget(parent)
{
}

View::~View()
{
    // Subscriptions and held objects end while every child still exists.
    _lifetime.destroy();
    _scopeReaders.clear();
    delete _fade.data();
}

const Look &View::look() const
{
    return *lookPtr();
}

LookPtr View::lookPtr() const
{
    if (!_look || !_lookFromScope) {
        auto *self = const_cast<View *>(this);
        const LookScope *scope = LookScope::dependOn(self);
        _lookFromScope = scope && scope->value();
        _look = _lookFromScope ? scope->value() : Look::current();
    }
    return _look;
}

void View::addScopeReader(std::type_index type, std::function<bool(bool)> read)
{
    ScopeReader reader{type, std::move(read)};
    reader.found = reader.read(true);
    _scopeReaders.push_back(std::move(reader));
}

namespace {

std::function<QString(const QString &)> &relabelSlot()
{
    static std::function<QString(const QString &)> relabel;
    return relabel;
}

} // namespace

void View::setTextRelabel(std::function<QString(const QString &)> relabel)
{
    relabelSlot() = std::move(relabel);
}

QString View::relabel(const QString &text)
{
    const auto &relabel = relabelSlot();
    return relabel ? relabel(text) : text;
}

void View::onTexts(std::function<void()> fn)
{
    fn();
    // The locale the texts were read in; a new look in the same locale (a
    // brightness or text-scale change) reads nothing again.
    onScope<LookScope>([this, fn = std::move(fn), readIn = lookPtr()->locale()](const LookPtr &look) mutable {
        const QLocale &now = look ? look->locale() : lookPtr()->locale();
        if (now == readIn)
            return;
        readIn = now;
        fn();
    });
}

void View::rescopeTree(QWidget *root)
{
    if (!root)
        return;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        if (auto *view = dynamic_cast<View *>(widget))
            view->moved();
    }
}

void View::moved()
{
    invalidateLook();
    for (size_t i = 0; i < _scopeReaders.size(); ++i)
        _scopeReaders[i].found = _scopeReaders[i].read(true);
    if (testAttribute(Qt::WA_WState_Polished) && !styledWithLook())
        restyle();
    update();
}

void View::resolveScopes()
{
    for (ScopeReader &reader : _scopeReaders) {
        if (!reader.found)
            reader.found = reader.read(true);
    }
}

void View::restyle()
{
    _styledWith = lookPtr();
    lookChanged();
}

bool View::styledWithLook() const
{
    return _styledWith.lock() == lookPtr();
}

void View::invalidateLook()
{
    _look.reset();
    _lookFromScope = false;
}

bool View::event(QEvent *event)
{
    if (event->type() == ScopeChangeEvent::eventType()) {
        const auto *change = static_cast<const ScopeChangeEvent *>(event);
        if (change->scope() == typeid(LookScope)) {
            invalidateLook();
            update();
            restyle();
            // What readers hear of the view, in the language of the look.
            if (relabelSlot()) {
                if (const QString name = accessibleName(), now = relabel(name); now != name)
                    setAccessibleName(now);
                if (const QString description = accessibleDescription(), now = relabel(description);
                    now != description)
                    setAccessibleDescription(now);
                if (const QString tip = toolTip(), now = relabel(tip); now != tip)
                    setToolTip(now);
            }
        }
        // A reader may add readers; index so that a growing list is safe.
        for (size_t i = 0; i < _scopeReaders.size(); ++i) {
            if (_scopeReaders[i].type == change->scope())
                _scopeReaders[i].found = _scopeReaders[i].read(true);
        }
        return true;
    }
    switch (event->type()) {
    case QEvent::ParentChange:
        // Another tree: every scope may be another one now. A view that
        // already styled itself from a look restyles when the new tree's
        // look is another one (it was polished outside its final tree).
        moved();
        break;
    case QEvent::Polish:
        // The tree is complete by the first show: scopes not found while the
        // view was built outside it are found now.
        if (!_lookFromScope)
            invalidateLook();
        resolveScopes();
        restyle();
        break;
    case QEvent::Show:
        // Polished early (measured before its tree was complete, or before
        // its ancestors joined their tree), a view may have styled itself
        // from the fallback look and found no scope, and no parent change of
        // its own comes; at its first show the tree's scopes are known, so
        // the look and its later changes reach it.
        if (!_lookFromScope && LookScope::nearest(this)) {
            invalidateLook();
            resolveScopes();
        }
        // The tree's look may also have been read already (a size asked
        // while hidden) without a restyle: the view registered only after
        // that look was set, so no change reached it.
        if (testAttribute(Qt::WA_WState_Polished) && !styledWithLook())
            restyle();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void View::resizeToWidth(int width)
{
    resize(width, std::max(0, heightForWidth(width)));
}

int View::heightForWidth(int width) const
{
    if (QLayout *own = layout(); own && own->hasHeightForWidth())
        return own->totalHeightForWidth(width);
    return sizeHint().height();
}

void View::showAnimated(Anim anim)
{
    fade(true, anim);
}

void View::hideAnimated(Anim anim)
{
    fade(false, anim);
}

void View::toggle(bool shown, Anim anim)
{
    fade(shown, anim);
}

bool View::isFading() const
{
    return !_fade.isNull();
}

void View::fade(bool show, Anim anim)
{
    _shownTarget = show;
    delete _fade.data();
    QWidget *parent = parentWidget();
    const bool animate = anim == Anim::animated && !reduceMotion() && parent && parent->isVisible()
                         && isVisible() != show && !isWindow();
    if (!animate) {
        setVisible(show);
        return;
    }
    QPixmap content;
    QPixmap under;
    if (show) {
        under = parent->grab(geometry());
        setVisible(true);
        content = grab();
    } else {
        content = grab();
        setVisible(false);
        under = parent->grab(geometry());
    }
    auto *overlay = new FadeOverlay(parent, FrameTicker::of(this), geometry(), std::move(under), std::move(content), show);
    _fade = overlay;
    connect(&overlay->progress(), &Animation::statusChanged, overlay, [overlay](AnimationStatus status) {
        if (status == AnimationStatus::completed)
            overlay->deleteLater();
    });
    overlay->progress().forward();
}

} // namespace ui
