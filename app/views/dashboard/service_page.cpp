/*
 * Shows one service as a badge beside a title line with a trailing status and a second line with
 * the outbound address. Changes of the watched entries, the card's flags, the geometry and the
 * look all run through present(), which builds the content, skips it when nothing changed, and
 * replaces child widgets only when their form changed. Every update that isn't skipped ends in
 * layOut().
 */
#include "app/views/dashboard/service_page.h"
#include "app/views/dashboard/dashboard_style.h"

#include "app/views/dashboard/service_status_parts.h"
#include "app/widgets/feedback/skeleton_text.h"

#include <QResizeEvent>

#include <cmath>

namespace servicepage {

// Used by both the placeholder and the address line, so the second line keeps its text style when
// loading ends.
[[nodiscard]] ui::TextStyle lineStyle(const ui::Look &look)
{
    return look.textTheme().bodySmall;
}

} // namespace servicepage

ServicePage::ServicePage(ServiceTarget target, QWidget *parent)
    : Screen(parent)
    , _target(target)
    , _badge(new ServiceBadge({.target = target}, this))
    , _title(new ServiceTitle(label(target), nullptr, this))
{
    watch().part([this](cells::Ref &ref) {
        _entries = serviceEntriesOf(ref, _target);
        present(false);
    });
}

void ServicePage::setFlags(Flags flags)
{
    if (flags == _flags)
        return;
    _flags = flags;
    present(false);
}

void ServicePage::setGeometryOf(double startPadding, double badgeSize, double badgeRadius)
{
    _start = startPadding;
    _badgeSize = badgeSize;
    _badgeRadius = badgeRadius;
    // Forced, since the badge sizes aren't part of the compared content and a plain call would
    // return early.
    present(true);
}

void ServicePage::lookChanged()
{
    present(true);
}

// Works out the content from the entries and flags and applies it. `force` is for changes the
// comparison can't see, such as sizes and colours, and rebuilds the trailing piece and second line
// too.
void ServicePage::present(bool force)
{
    ServicePageContent content =
        servicePageOf(_target, _entries.check, _entries.ip, _flags.isCurrent, _flags.held, _flags.scrolling);
    // The text goes along only with an address, so a leftover text can't make the content differ.
    if (content.ipLine.ip)
        content.ipLine.ipText = _entries.ipText;
    if (_shown && content == _content && !force)
        return;
    // A new text of the same address is handed to the line as it stands.
    const auto lineForm = [](OutboundIpLineContent line) {
        // Blanks the text for the comparison, so a change of text alone updates the existing line
        // instead of replacing it.
        line.ipText = {};
        return line;
    };
    const bool formChanged = force || !_shown || content.loading != _content.loading
                             || lineForm(content.ipLine) != lineForm(_content.ipLine) || content.status != _content.status;
    _content = std::move(content);
    _shown = true;
    ++_builds;
    const ui::Look &l = look();
    _badge->setContent({.target = _target,
                        .size = _badgeSize,
                        .radius = _badgeRadius,
                        .ring = _content.loading ? l.color(&colour::ColorScheme::outlineVariant)
                                                 : statusToneColor(l, _content.status.tone),
                        .active = true});
    if (formChanged) {
        // The trailing piece is a live region: its label names the status.
        QWidget *trailing = nullptr;
        if (_content.loading) {
            auto *bar = new SkeletonText({.width = 48, .style = l.textTheme().labelSmall});
            bar->setAccessibleName(_content.status.label);
            trailing = bar;
        } else {
            trailing = new StatusPill(_content.status);
        }
        _title->setTrailing(trailing);
        // Deleting the old widget also clears _line when it was the address line, as that is a
        // QPointer. After a switch to the placeholder _line is therefore null, not dangling.
        delete _second;
        if (_content.loading)
            _second = new SkeletonText({.width = 96, .style = servicepage::lineStyle(l)}, this);
        else
            _second = _line = new OutboundIpLine(_content.ipLine, servicepage::lineStyle(l), this);
        // A child created after its parent became visible stays hidden until it is shown.
        _second->show();
    } else if (_line) {
        _line->setContent(_content.ipLine);
    }
    layOut();
}

void ServicePage::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    layOut();
}

void ServicePage::layOut()
{
    const int h = height();
    const int side = int(std::lround(_badgeSize));
    _badge->setGeometry(int(std::lround(_start)), (h - side) / 2, side, side);
    // With the defaults, 12 + 40 + 12 puts the texts at x = 64.
    const int x = int(std::lround(_start + _badgeSize + 12));
    // Keeps the texts out of the strip at the end that the pager's mask fades; a page narrower
    // than that gives width 0.
    const int w = std::max(0, width() - x - int(defaultServicePage.endFade));
    const int titleHeight = std::max(_title->sizeHint().height(), 18);
    const int secondHeight = _second ? std::max(_second->sizeHint().height(), 16) : 0;
    // Centres both lines with their gap of 4: at height 64 with lines of 20 and 16, top is (64 -
    // 20 - 4 - 16) / 2 = 12.
    const int top = (h - titleHeight - 4 - secondHeight) / 2;
    _title->setGeometry(x, top, w, titleHeight);
    if (_second) {
        // A placeholder keeps its own width; the line takes the rest.
        const int secondWidth = dynamic_cast<SkeletonText *>(_second) ? std::min(w, _second->sizeHint().width()) : w;
        _second->setGeometry(x, top + titleHeight + 4, secondWidth, secondHeight);
    }
}
