/*
 * Shows the disclaimer terms as a page to read or as a gate that yields a yes or no. Both modes
 * scroll the same centred column. Reading mode wraps it in a scaffold and is done; consent mode
 * puts it in a box with the bar, and applyWidth moves that box between a scaffold and a plain
 * surface as the width changes. Scrolling and resizing lead to checkReachedEnd, which fires once
 * and enables Agree through refreshBar. The bar's buttons call answer, which pops the page, and
 * requestDisclaimerConsent receives the value.
 */
#include "app/views/tools/disclaimer_view.h"
#include "app/views/tools/tools_style.h"

#include "app/l10n/l10n.h"
#include "app/views/tools/disclaimer_parts.h"
#include "app/widgets/navigation/widgets_navigation.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/scope/scopes.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using colour::ColorScheme;
using namespace disclaimerparts;

DisclaimerView::DisclaimerView(bool consentMode, QWidget *parent)
    : Screen(parent)
    , _consentMode(consentMode)
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *content = new CentredColumn;
    QVBoxLayout *column = content->column();
    column->setSpacing(defaultDisclaimer.termSpacing);
    if (consentMode) {
        _heading = new PlainText(nullptr, texts.disclaimer(), &headlineSmall, &ColorScheme::onSurface, 600);
        column->addWidget(_heading);
    }
    // The introduction and the terms are composed of messages: made again
    // in a new language. The old ones may be in the middle of hearing of
    // it: they go once that is over.
    const int termsAt = column->count();
    // In consent mode the heading sits at index 0, so termsAt is 1 and the heading survives each
    // rebuild; in reading mode it is 0 and the whole column is replaced.
    onTexts([column, termsAt] {
        while (column->count() > termsAt) {
            QLayoutItem *item = column->takeAt(termsAt);
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            // takeAt hands over the layout item but does not delete its widget, so the two are
            // released separately.
            delete item;
        }
        column->addWidget(new Intro(nullptr));
        for (const disclaimer::Term &term : disclaimer::buildTerms(currentAppLocalizations()))
            column->addWidget(new TermView(nullptr, term));
    });

    _body = new ScrollView;
    _body->setObjectName(QStringLiteral("disclaimerBody"));
    _body->setWidget(content);
    _body->setFocusPolicy(Qt::StrongFocus);
    _body->installEventFilter(this);
    _body->viewport()->installEventFilter(this);

    if (!consentMode) {
        _scaffold = new CommonScaffold(this, _body, CommonScaffoldContent{.title = texts.disclaimer()});
        root->addWidget(_scaffold);
        // The consent box, the bar and the handlers below do not exist in reading mode. applyWidth
        // uses the box and the heading unchecked, so it may run in consent mode only.
        return;
    }

    _consentBox = new QWidget(this);
    auto *box = new QVBoxLayout(_consentBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(_body, 1);
    _bar = new ConsentBar(_consentBox, [this](bool agreed) { answer(agreed); });
    box->addWidget(_bar);
    _agree = _bar->agree;
    _exit = _bar->exit;

    // The list's own metrics, not those of anything nested in it. A new
    // range is looked at once the position has taken it over.
    QScrollBar *bar = _body->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] { checkReachedEnd(); }, Qt::QueuedConnection);
    connect(bar, &QScrollBar::valueChanged, this, [this] { checkReachedEnd(); });
    connect(_body->controller(), &ScrollController::positionAttached, this,
            [this](ui::ScrubbableScrollPosition *position) {
                // The signal belongs to the position object, so each newly attached position needs
                // a connection of its own.
                connect(position, &ui::ScrollPosition::pixelsChanged, this, [this] { checkReachedEnd(); });
                checkReachedEnd();
            });

    onScope<ui::ViewSizeScope>([this](const QSizeF &size) {
        // A width of zero would be taken for a narrow view and build the wrong frame.
        if (size.width() > 0)
            applyWidth(size.width());
    });
    onScope<ui::SafeAreaScope>([this](const QMarginsF &insets) {
        // Kept even while no plain surface exists: applyWidth reads it when it builds the next
        // one.
        _safeArea = insets;
        if (_plain)
            _plain->layout()->setContentsMargins(qRound(insets.left()), qRound(insets.top()), qRound(insets.right()),
                                                 qRound(insets.bottom()));
    });
}

QWidget *DisclaimerView::hint() const
{
    return _bar ? _bar->hint() : nullptr;
}

// No value means not measured yet, which callers must tell apart from 0, the end itself. With a
// maximum extent of 900, an offset of 860 leaves 40, and an overscroll to 910 gives 0 and not -10.
std::optional<double> DisclaimerView::extentBelow() const
{
    ui::ScrubbableScrollPosition *position = _body->position();
    if (!position || !position->hasDimensions() || _body->viewport()->height() <= 0)
        return std::nullopt;
    const ui::ScrollMetrics metrics = position->metrics();
    return std::max(0.0, metrics.maxScrollExtent - metrics.pixels);
}

void DisclaimerView::answer(bool agreed)
{
    if (!_consentMode || _answered)
        return;
    // Set before the pop, so that a second press or a call made while the page closes cannot pop
    // another route.
    _answered = true;
    ui::safeNestedPop(this, agreed);
}

void DisclaimerView::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // When no view size has arrived by the first show, the widget's own width decides, so that the
    // consent box gets a frame.
    if (_consentMode && !_placed)
        applyWidth(width());
    placeColumn();
    if (_consentMode)
        _body->setFocus(Qt::OtherFocusReason);
}

bool DisclaimerView::eventFilter(QObject *watched, QEvent *event)
{
    // A taller viewport can bring the end into view without any scrolling, so the end is checked
    // here too, after the column has its new padding.
    if (watched == _body->viewport() && event->type() == QEvent::Resize) {
        placeColumn();
        checkReachedEnd();
    }
    if (watched == _body && event->type() == QEvent::KeyPress) {
        // Home and End jump to the ends; the arrows and page keys are the
        // list's own.
        const int key = static_cast<QKeyEvent *>(event)->key();
        ui::ScrubbableScrollPosition *position = _body->position();
        if (position && (key == Qt::Key_Home || key == Qt::Key_End)) {
            const ui::ScrollMetrics metrics = position->metrics();
            position->jumpTo(key == Qt::Key_End ? metrics.maxScrollExtent : metrics.minScrollExtent);
            // The key counts as handled, so the scroll view does not act on it again. Without a
            // position it takes the normal way.
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void DisclaimerView::placeColumn()
{
    // The cast holds because the constructor gives the scroll view a CentredColumn as its widget.
    auto *content = static_cast<CentredColumn *>(_body->widget());
    // Under an app bar the list starts below it; without one, below a
    // padding of its own.
    const int top = _scaffold ? qRound(ui::contentTopPadding(_body)) : defaultDisclaimer.regularTopPadding;
    // Reading mode leaves _layout at its defaults, so there the margin is worked out from the
    // page's current width.
    content->setPadding(_consentMode ? _layout.margin : disclaimer::consentLayoutOf(width()).margin, top,
                        defaultDisclaimer.bottomPadding);
}

void DisclaimerView::applyWidth(double width)
{
    const disclaimer::ConsentLayout layout = disclaimer::consentLayoutOf(width);
    // The default _layout equals the regular one (not compact, margin 24). Without _placed a first
    // wide view would pass for unchanged and no frame would be built.
    if (_placed && layout == _layout)
        return;
    _placed = true;
    _layout = layout;
    auto *root = static_cast<QVBoxLayout *>(this->layout());
    // The box with the list and the bar moves into the new frame, so that
    // the list keeps its offset and the page its reached end.
    _consentBox->setParent(this);
    // The box already belongs to the page again at this point, so deleting the old frame does not
    // take the list and the bar with it.
    if (_scaffold) {
        _scaffold->hide();
        _scaffold->deleteLater();
        _scaffold = nullptr;
    }
    if (_plain) {
        _plain->hide();
        _plain->deleteLater();
        _plain = nullptr;
    }
    if (layout.compact) {
        _scaffold = new CommonScaffold(this, _consentBox,
                                       CommonScaffoldContent{.title = currentAppLocalizations().disclaimer()});
        root->addWidget(_scaffold);
        _scaffold->show();
    } else {
        _plain = new SurfaceBox(this);
        auto *inset = new QVBoxLayout(_plain);
        inset->setContentsMargins(qRound(_safeArea.left()), qRound(_safeArea.top()), qRound(_safeArea.right()),
                                  qRound(_safeArea.bottom()));
        inset->addWidget(_consentBox);
        root->addWidget(_plain);
        _plain->show();
    }
    // Changing a widget's parent hides it, so the box has to be shown again.
    _consentBox->show();
    _heading->setVisible(!layout.compact);
    refreshBar();
    placeColumn();
}

void DisclaimerView::checkReachedEnd()
{
    // Once set, the end stays reached: scrolling back up or a longer text after a language change
    // does not disable Agree again.
    if (_reachedEnd || !_consentMode)
        return;
    const std::optional<double> below = extentBelow();
    // A list that has not been measured does not count as read.
    if (!below || !disclaimer::isReachedEnd(*below))
        return;
    _reachedEnd = true;
    refreshBar();
}

void DisclaimerView::refreshBar()
{
    if (_bar)
        _bar->setState(_layout, _reachedEnd);
}

QCoro::Task<bool> requestDisclaimerConsent()
{
    QPointer<ui::Navigator> navigator = ui::rootNavigator();
    if (!navigator)
        co_return false;
    auto *page = makeScreen<DisclaimerView>(true);
    page->setObjectName(QStringLiteral("disclaimerConsent"));
    // Suspends until the page is closed. Closing it without an answer gives no value, which the
    // next line turns into a refusal.
    const std::optional<bool> answer = co_await navigator->push<bool>(BaseNavigator::routeOf(navigator, page));
    co_return answer.value_or(false);
}
