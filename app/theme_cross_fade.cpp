#include "app/theme_cross_fade.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/route/window_overlay.h"

#include <QPainter>
#include <QWidget>

namespace theme_cross_fade_detail {

// Paints the old frame at the opacity left by the fade.
class SnapshotEntry final : public QWidget
{
public:
    explicit SnapshotEntry(QPixmap snapshot)
        : _snapshot(std::move(snapshot))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void follow(const ui::Animation *progress)
    {
        _progress = progress;
        connect(progress, &ui::Animation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(progress, &ui::Animation::statusChanged, this,
                [this](ui::AnimationStatus status) { setVisible(status != ui::AnimationStatus::completed); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double opacity = 1.0 - (_progress ? _progress->value() : 0.0);
        if (opacity <= 0.0)
            return;
        QPainter painter(this);
        painter.setOpacity(opacity);
        painter.drawPixmap(rect(), _snapshot);
    }

private:
    QPixmap _snapshot;
    QPointer<const ui::Animation> _progress;
};

} // namespace theme_cross_fade_detail

using namespace theme_cross_fade_detail;

ThemeCrossFade::ThemeCrossFade(QWidget *window)
    : QObject(window)
    , _window(window)
{
}

ThemeCrossFade::~ThemeCrossFade()
{
    delete _entry.data();
}

void ThemeCrossFade::begin()
{
    // Nothing has been shown yet: there is no old frame to fade from.
    if (!_window->isVisible() || _window->size().isEmpty())
        return;
    // The frame as it shows now, a fade still running included.
    const QPixmap snapshot = _window->grab();
    delete _entry.data();
    delete _progress.data();
    auto *entry = new SnapshotEntry(snapshot);
    entry->setGeometry(_window->rect());
    ui::WindowOverlay::of(_window).insert(entry, this, {.stayOnTop = true, .takesPointer = false});
    // The entry is in the window now, so it finds the window's frame ticker.
    auto *progress = new ui::AnimationController(ui::FrameTicker::of(entry), duration, std::nullopt, entry);
    entry->follow(progress);
    _entry = entry;
    _progress = progress;
    progress->forward();
}
