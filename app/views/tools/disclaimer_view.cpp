#include "app/views/tools/disclaimer_view.h"

#include "app/icons/glyph_icon.h"
#include "app/l10n/l10n.h"
#include "app/icons/tools_glyphs.h"
#include "app/widgets/buttons.h"
#include "app/widgets/navigation.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll.h"
#include "app/widgets/text.h"

#include "platform/ui/app_shape.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigation.h"
#include "platform/ui/root_navigator.h"
#include "platform/ui/scopes.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using colour::ColorScheme;

namespace disclaimer_view_detail {

constexpr int kTermSpacing = 24;
constexpr int kBadgeSize = 28;
constexpr int kBottomPadding = 24;
constexpr int kRegularTopPadding = 24;

// Plain text in a style of the type scale and a colour of the scheme, both
// read from the look at every layout.
class PlainText final : public TextBlockView
{
public:
    PlainText(QWidget *parent, QString text, ui::TextStyle (*style)(const ui::TextTheme &), ui::ColorRole color,
              std::optional<int> weight = std::nullopt)
        : TextBlockView(parent)
        , _text(std::move(text))
        , _style(style)
        , _color(color)
        , _weight(weight)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        refresh();
    }

    [[nodiscard]] const QString &text() const { return _text; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    TextBlock::Request request() const override
    {
        ui::TextStyle style = _style(look().textTheme()).withColor(look().color(_color));
        if (_weight)
            style = style.withWeight(*_weight);
        return TextBlock::Request{.text = _text, .style = style, .textScale = look().textScale()};
    }

private:
    QString _text;
    ui::TextStyle (*_style)(const ui::TextTheme &);
    ui::ColorRole _color;
    std::optional<int> _weight;
};

ui::TextStyle bodyMedium(const ui::TextTheme &theme)
{
    return theme.bodyMedium;
}
ui::TextStyle titleMedium(const ui::TextTheme &theme)
{
    return theme.titleMedium;
}
ui::TextStyle headlineSmall(const ui::TextTheme &theme)
{
    return theme.headlineSmall;
}
ui::TextStyle labelLarge(const ui::TextTheme &theme)
{
    return theme.labelLarge;
}

// A child column centred in the width, at most kMaxContentWidth wide
// inside the horizontal margin; its height follows the width.
class CentredColumn final : public ui::View
{
public:
    explicit CentredColumn(QWidget *parent = nullptr)
        : View(parent)
        , _column(new QWidget(this))
        , _layout(new QVBoxLayout(_column))
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        _layout->setContentsMargins(0, 0, 0, 0);
    }

    [[nodiscard]] QVBoxLayout *column() const { return _layout; }

    void setPadding(int horizontal, int top, int bottom)
    {
        if (horizontal == _horizontal && top == _top && bottom == _bottom)
            return;
        _horizontal = horizontal;
        _top = top;
        _bottom = bottom;
        place();
        updateGeometry();
    }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        return _top + _layout->totalHeightForWidth(innerWidth(width)) + _bottom;
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const int width = disclaimer::kMaxContentWidth + 2 * _horizontal;
        return {width, heightForWidth(width)};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        place();
    }

    bool event(QEvent *event) override
    {
        // The column's content changed its height: place it again (the
        // scroll view above watches the same request and lays out anew).
        if (event->type() == QEvent::LayoutRequest)
            place();
        return View::event(event);
    }

private:
    [[nodiscard]] int innerWidth(int width) const
    {
        return std::max(1, std::min(disclaimer::kMaxContentWidth, width - 2 * _horizontal));
    }

    void place()
    {
        const int inner = innerWidth(width());
        _column->setGeometry((width() - inner) / 2, _top, inner, _layout->totalHeightForWidth(inner));
    }

    QWidget *_column;
    QVBoxLayout *_layout;
    int _horizontal = 24;
    int _top = 0;
    int _bottom = kBottomPadding;
};

// The card above the terms: the gavel and the text that asks for a careful
// reading, on the primary colour.
class Intro final : public ui::View
{
public:
    explicit Intro(QWidget *parent)
        : View(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        _icon = new GlyphIcon(this, toolsglyphs::gavel(), {.size = 28});
        row->addWidget(_icon, 0, Qt::AlignTop);
        row->addWidget(new PlainText(this, currentAppLocalizations().disclaimerDesc(), &bodyMedium,
                                     &ColorScheme::onPrimary),
                       1);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    [[nodiscard]] int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void lookChanged() override { _icon->setColor(look().color(&ColorScheme::onPrimary)); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::AppShape::all(20).fill(painter, QRectF(rect()), look().color(&ColorScheme::primary));
    }

private:
    GlyphIcon *_icon;
};

// The round badge with a term's number.
class NumberBadge final : public ui::View
{
public:
    NumberBadge(QWidget *parent, int number)
        : View(parent)
        , _number(QString::number(number))
    {
        setFixedSize(kBadgeSize, kBadgeSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look().color(&ColorScheme::primaryContainer));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(look().color(&ColorScheme::onPrimaryContainer));
        painter.setFont(look().textTheme().labelLarge.withWeight(600).font(std::min(look().textScale(), 1.2)));
        painter.drawText(rect(), Qt::AlignCenter, _number);
    }

private:
    QString _number;
};

// A term: its badge, its title in semi-bold and its paragraphs.
class TermView final : public ui::View
{
public:
    TermView(QWidget *parent, const disclaimer::Term &term)
        : View(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new NumberBadge(this, term.number), 0, Qt::AlignTop);
        auto *text = new QVBoxLayout;
        text->setSpacing(8);
        // The title's first line sits level with the badge.
        text->setContentsMargins(0, 3, 0, 0);
        text->addWidget(new PlainText(this, term.title, &titleMedium, &ColorScheme::onSurface, 600));
        for (const QString &paragraph : disclaimer::termParagraphs(term.content))
            text->addWidget(new PlainText(this, paragraph, &bodyMedium, &ColorScheme::onSurfaceVariant));
        row->addLayout(text, 1);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    [[nodiscard]] int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
};

} // namespace disclaimer_view_detail

using namespace disclaimer_view_detail;

// The band under the body: the hint, Exit and Agree (regular), or Exit and
// Agree in halves (compact), above a top border.
class DisclaimerView::ConsentBar final : public ui::View
{
public:
    ConsentBar(DisclaimerView *page, QWidget *parent)
        : View(parent)
    {
        const AppLocalizations &texts = currentAppLocalizations();
        _row = new QWidget(this);
        auto *row = new QHBoxLayout(_row);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        _hint = new PlainText(_row, texts.disclaimerReadToEnd(), &bodyMedium, &ColorScheme::onSurfaceVariant);
        _hint->setObjectName(QStringLiteral("disclaimerHint"));
        row->addWidget(_hint, 1, Qt::AlignVCenter);
        _gap = new QWidget(_row);
        row->addWidget(_gap, 1);

        exit = new Button(ButtonKind::outlined);
        exit->setObjectName(QStringLiteral("disclaimerExit"));
        exit->setLabel(texts.exit());
        exit->setOnPressed([page] { page->answer(false); });
        _exitBox = new ElasticButton(true, exit, _row);
        row->addWidget(_exitBox);

        agree = new Button(ButtonKind::filled);
        agree->setObjectName(QStringLiteral("disclaimerAgree"));
        agree->setLabel(texts.agree());
        _agreeBox = new ElasticButton(false, agree, _row);
        row->addWidget(_agreeBox);
        _page = page;
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    Button *exit;
    Button *agree;

    [[nodiscard]] QWidget *hint() const { return _compact ? nullptr : _hint; }

    void setState(const disclaimer::ConsentLayout &layout, bool reachedEnd)
    {
        const AppLocalizations &texts = currentAppLocalizations();
        _compact = layout.compact;
        _margin = layout.margin;
        _hint->setVisible(!layout.compact && !reachedEnd);
        _gap->setVisible(!layout.compact && reachedEnd);
        const QSizePolicy::Policy horizontal = layout.compact ? QSizePolicy::Expanding : QSizePolicy::Fixed;
        auto *row = static_cast<QHBoxLayout *>(_row->layout());
        for (QWidget *box : {static_cast<QWidget *>(_exitBox), static_cast<QWidget *>(_agreeBox)}) {
            box->setSizePolicy(horizontal, QSizePolicy::Fixed);
            row->setStretchFactor(box, layout.compact ? 1 : 0);
        }
        agree->setLabel(layout.compact && !reachedEnd ? texts.disclaimerReadToEnd() : texts.agree());
        DisclaimerView *page = _page;
        agree->setOnPressed(reachedEnd ? std::function<void()>([page] { page->answer(true); })
                                       : std::function<void()>());
        // Disabled for the pointer and the keyboard too until the end.
        agree->setEnabled(reachedEnd);
        _agreeBox->setPressEnabled(reachedEnd);
        _agreeBox->updateGeometry();
        _exitBox->updateGeometry();
        updateGeometry();
        place();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        return {disclaimer::kMaxContentWidth, _row->layout()->sizeHint().height() + 2 * kVertical + 1};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        place();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), look().color(&ColorScheme::surface));
        painter.fillRect(QRect(0, 0, width(), 1), look().color(&ColorScheme::outlineVariant));
    }

private:
    static constexpr int kVertical = 12;

    void place()
    {
        const int inner = std::max(1, std::min(disclaimer::kMaxContentWidth, width() - 2 * _margin));
        const int height = _row->layout()->sizeHint().height();
        _row->setGeometry((width() - inner) / 2, 1 + kVertical, inner, height);
    }

    DisclaimerView *_page = nullptr;
    QWidget *_row;
    PlainText *_hint;
    QWidget *_gap;
    ElasticButton *_exitBox;
    ElasticButton *_agreeBox;
    bool _compact = false;
    int _margin = 24;
};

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
    column->setSpacing(kTermSpacing);
    if (consentMode) {
        _heading = new PlainText(nullptr, texts.disclaimer(), &headlineSmall, &ColorScheme::onSurface, 600);
        column->addWidget(_heading);
    }
    column->addWidget(new Intro(nullptr));
    for (const disclaimer::Term &term : disclaimer::buildTerms(texts))
        column->addWidget(new TermView(nullptr, term));

    _body = new ScrollView;
    _body->setObjectName(QStringLiteral("disclaimerBody"));
    _body->setWidget(content);
    _body->setFocusPolicy(Qt::StrongFocus);
    _body->installEventFilter(this);
    _body->viewport()->installEventFilter(this);

    if (!consentMode) {
        _scaffold = new CommonScaffold(this, _body, CommonScaffoldContent{.title = texts.disclaimer()});
        root->addWidget(_scaffold);
        return;
    }

    _consentBox = new QWidget(this);
    auto *box = new QVBoxLayout(_consentBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(_body, 1);
    _bar = new ConsentBar(this, _consentBox);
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
                connect(position, &ui::ScrollPosition::pixelsChanged, this, [this] { checkReachedEnd(); });
                checkReachedEnd();
            });

    onScope<ui::ViewSizeScope>([this](const QSizeF &size) {
        if (size.width() > 0)
            applyWidth(size.width());
    });
    onScope<ui::SafeAreaScope>([this](const QMarginsF &insets) {
        _safeArea = insets;
        if (_plain)
            _plain->layout()->setContentsMargins(qRound(insets.left()), qRound(insets.top()), qRound(insets.right()),
                                                 qRound(insets.bottom()));
    });
}

DisclaimerView::~DisclaimerView()
{
    watch().close();
}

QWidget *DisclaimerView::hint() const
{
    return _bar ? _bar->hint() : nullptr;
}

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
    _answered = true;
    ui::safeNestedPop(this, agreed);
}

void DisclaimerView::paintEvent(QPaintEvent *)
{
    // The scaffold paints its own background; the regular consent layout
    // has none.
    if (_plain) {
        QPainter painter(this);
        painter.fillRect(rect(), look().color(&ColorScheme::surface));
    }
}

void DisclaimerView::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    if (_consentMode && !_placed)
        applyWidth(width());
    placeColumn();
    if (_consentMode)
        _body->setFocus(Qt::OtherFocusReason);
}

bool DisclaimerView::eventFilter(QObject *watched, QEvent *event)
{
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
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void DisclaimerView::placeColumn()
{
    auto *content = static_cast<CentredColumn *>(_body->widget());
    // Under an app bar the list starts below it; without one, below a
    // padding of its own.
    const int top = _scaffold ? qRound(ui::contentTopPadding(_body)) : kRegularTopPadding;
    content->setPadding(_consentMode ? _layout.margin : disclaimer::consentLayoutOf(width()).margin, top,
                        kBottomPadding);
}

void DisclaimerView::applyWidth(double width)
{
    const disclaimer::ConsentLayout layout = disclaimer::consentLayoutOf(width);
    if (_placed && layout == _layout)
        return;
    _placed = true;
    _layout = layout;
    auto *root = static_cast<QVBoxLayout *>(this->layout());
    // The box with the list and the bar moves into the new frame, so that
    // the list keeps its offset and the page its reached end.
    _consentBox->setParent(this);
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
        _plain = new ui::View(this);
        auto *inset = new QVBoxLayout(_plain);
        inset->setContentsMargins(qRound(_safeArea.left()), qRound(_safeArea.top()), qRound(_safeArea.right()),
                                  qRound(_safeArea.bottom()));
        inset->addWidget(_consentBox);
        root->addWidget(_plain);
        _plain->show();
    }
    _consentBox->show();
    _heading->setVisible(!layout.compact);
    refreshBar();
    placeColumn();
}

void DisclaimerView::checkReachedEnd()
{
    if (_reachedEnd || !_consentMode)
        return;
    const std::optional<double> below = extentBelow();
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
    auto *page = new DisclaimerView(true);
    page->setObjectName(QStringLiteral("disclaimerConsent"));
    const std::optional<bool> answer = co_await navigator->push<bool>(BaseNavigator::routeOf(navigator, page));
    co_return answer.value_or(false);
}
