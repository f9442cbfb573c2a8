/*
 * Shows a subscription's traffic and expiry in two forms: a compact line with a progress bar, and
 * a detail view with selectable figures. Both take their values from the helpers in
 * subscriptioninfo, so they agree on clamping and wording. The compact view passes each change of
 * data or look through refresh(), which sets texts and colours and then calls layOut(); a new
 * width or direction needs layOut() alone. Without a positive total it hides its contents and asks
 * for no height. The detail view is built once, in its constructor.
 */
#include "app/widgets/profile/subscription_info_view.h"
#include "app/widgets/style/profile_style.h"

#include "app/foundation/text/date_helpers.h"
#include "app/foundation/text/number_helpers.h"
#include "app/l10n/l10n.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/feedback/loading.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/look/measure.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace subscriptioninfo {

// Negative counters count as 0, and a sum too large for the type stops at its maximum.
qint64 usedBytes(const SubscriptionInfo &info)
{
    const qint64 upload = std::max<qint64>(info.upload, 0);
    const qint64 download = std::max<qint64>(info.download, 0);
    // Compares by subtraction, because adding first could overflow, which is undefined for signed
    // numbers. `download` is at least 0 here, so the subtraction itself cannot overflow.
    if (upload > std::numeric_limits<qint64>::max() - download)
        return std::numeric_limits<qint64>::max();
    return upload + download;
}

std::optional<double> progressOf(const SubscriptionInfo &info)
{
    // An empty result means there is no total to measure against, and the compact view takes it as
    // the sign to show nothing. It also keeps the division away from zero.
    if (info.total <= 0)
        return std::nullopt;
    // 30 used of 100 gives 0.3; 120 of 100 stops at 1.0, so the bar never runs past its end.
    return std::clamp(double(usedBytes(info)) / double(info.total), 0.0, 1.0);
}

QString trafficText(qint64 bytes)
{
    return NumExt::traffic(double(bytes)).show();
}

QString expiryText(const SubscriptionInfo &info)
{
    if (const std::optional<QDateTime> date = info.expireDate())
        return DateTimeExtension::show(*date);
    return currentAppLocalizations().infiniteTime();
}

bool expiryFits(double usageWidth, double expiryWidth, double width)
{
    // A line that fills the width exactly still fits.
    return usageWidth + defaultSubscriptionInfo.gap + expiryWidth <= width;
}

} // namespace subscriptioninfo

SubscriptionInfoView::SubscriptionInfoView(SubscriptionInfo info, QWidget *parent)
    : View(parent)
    , _info(std::move(info))
    , _usage(new RowText({}, &SubscriptionInfoView::usageStyle, 1, true, this))
    , _expiry(new RowText({}, &SubscriptionInfoView::expiryStyle, 1, true, this))
    , _bar(new LinearProgressBar(this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tells the parent layout to ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    refresh();
}

// Used both by the label that draws the text and by measured(), so the computed widths match what
// is shown. The same goes for expiryStyle().
ui::TextStyle SubscriptionInfoView::usageStyle(const ui::ThemeContext &theme)
{
    return theme.textTheme.bodyMedium.toSoftBold().withColor(ui::toQColor(theme.colorScheme.onSurfaceVariant));
}

ui::TextStyle SubscriptionInfoView::expiryStyle(const ui::ThemeContext &theme)
{
    return theme.textTheme.bodySmall.toLight();
}

void SubscriptionInfoView::setSubscriptionInfo(const SubscriptionInfo &info)
{
    if (info == _info)
        return;
    _info = info;
    refresh();
}

void SubscriptionInfoView::refresh()
{
    const std::optional<double> progress = subscriptioninfo::progressOf(_info);
    const bool shown = progress.has_value();
    _usage->setVisible(shown);
    _bar->setVisible(shown);
    // Provisional: layOut() at the end hides the expiry again if the line is too narrow for both
    // texts.
    _expiry->setVisible(shown);
    if (shown) {
        _usage->setText(subscriptioninfo::trafficText(subscriptioninfo::usedBytes(_info)) + QStringLiteral(" / ") +
                        subscriptioninfo::trafficText(_info.total));
        _expiry->setText(subscriptioninfo::expiryText(_info));
        // The colours are fixed into the bar's content here, so a theme change has to come through
        // refresh() again.
        const QColor primary = look().color(&colour::ColorScheme::primary);
        _bar->setContent({.value = *progress, .color = primary, .trackColor = ColorExtension::opacity15(primary),
                          .height = defaultSubscriptionInfo.barHeight});
    }
    // The texts may have changed the size hint, so the parent is told. layOut() then places the
    // children in the present width; if the parent changes it, resizeEvent() repeats the layout.
    updateGeometry();
    layOut();
}

QSizeF SubscriptionInfoView::measured(const QString &text, const ui::TextStyle &style) const
{
    return look().measure().computeTextSize(
        {.text = text, .style = style, .maxLines = 1, .direction = layoutDirection()});
}

bool SubscriptionInfoView::showsExpiry() const
{
    if (!subscriptioninfo::progressOf(_info))
        return false;
    const ui::ThemeContext &theme = look().theme();
    // The same test as in layOut(), at the present width, so the answer agrees with what is laid
    // out.
    return subscriptioninfo::expiryFits(measured(_usage->text(), usageStyle(theme)).width(),
                                        measured(_expiry->text(), expiryStyle(theme)).width(), width());
}

double SubscriptionInfoView::lineHeight() const
{
    const ui::ThemeContext &theme = look().theme();
    // Counts the expiry even when it is not shown, so the height does not jump as a narrower width
    // drops it.
    return std::max(measured(_usage->text(), usageStyle(theme)).height(),
                    measured(_expiry->text(), expiryStyle(theme)).height());
}

void SubscriptionInfoView::layOut()
{
    if (!subscriptioninfo::progressOf(_info))
        return;
    const ui::ThemeContext &theme = look().theme();
    const QSizeF usage = measured(_usage->text(), usageStyle(theme));
    const QSizeF expiry = measured(_expiry->text(), expiryStyle(theme));
    const bool withExpiry = subscriptioninfo::expiryFits(usage.width(), expiry.width(), width());
    const int line = int(std::ceil(lineHeight()));
    // The expiry gets its width rounded up and the usage takes the rest: with width 300, expiry
    // 79.2 and a gap of 8, they get 80 and 212. Without the expiry the usage takes the whole line.
    const int expiryWidth = withExpiry ? int(std::ceil(expiry.width())) : 0;
    const int usageWidth = withExpiry ? width() - expiryWidth - int(defaultSubscriptionInfo.gap) : width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Start-aligned on the line, the texts centred on its height.
    const int usageTop = (line - int(std::ceil(usage.height()))) / 2;
    // Mirrored for right-to-left: in the example above the usage starts at 88 and the expiry at 0.
    _usage->setGeometry(rtl ? width() - usageWidth : 0, usageTop, usageWidth, int(std::ceil(usage.height())));
    _expiry->setVisible(withExpiry);
    if (withExpiry) {
        const int left = rtl ? 0 : width() - expiryWidth;
        const int top = (line - int(std::ceil(expiry.height()))) / 2;
        _expiry->setGeometry(left, top, expiryWidth, int(std::ceil(expiry.height())));
    }
    // The bar spans the full width under the line, whether or not the expiry is shown.
    _bar->setGeometry(0, line + int(defaultSubscriptionInfo.barGap), width(), int(defaultSubscriptionInfo.barHeight));
}

QSize SubscriptionInfoView::sizeHint() const
{
    if (!subscriptioninfo::progressOf(_info))
        return {0, 0};
    const ui::ThemeContext &theme = look().theme();
    // Asks for room for both texts, so a view given its hinted width shows the expiry.
    const double natural = measured(_usage->text(), usageStyle(theme)).width() + defaultSubscriptionInfo.gap +
                           measured(_expiry->text(), expiryStyle(theme)).width();
    return {int(std::ceil(natural)), heightForWidth(int(std::ceil(natural)))};
}

QSize SubscriptionInfoView::minimumSizeHint() const
{
    // No minimum width: in a narrow place the view drops the expiry rather than force its parent
    // wider.
    return {0, sizeHint().height()};
}

// The width is ignored because both texts keep to one line.
int SubscriptionInfoView::heightForWidth(int) const
{
    if (!subscriptioninfo::progressOf(_info))
        return 0;
    return int(std::ceil(lineHeight() + defaultSubscriptionInfo.barGap + defaultSubscriptionInfo.barHeight));
}

void SubscriptionInfoView::lookChanged()
{
    // More than a repaint is needed: fonts and text scale change the measured sizes, and the bar
    // holds a colour of the old theme.
    refresh();
}

void SubscriptionInfoView::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layOut();
}

void SubscriptionInfoView::changeEvent(QEvent *event)
{
    View::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        layOut();
}

// A text the user can select and copy, styled from the theme. The work is done by a QLabel that
// fills the view; the size questions are passed on to it.
SelectableText::SelectableText(QString text, StyleOf style, QWidget *parent)
    : View(parent)
    , _style(std::move(style))
    , _label(new QLabel(this))
{
    // Markup in the value is shown as typed instead of being interpreted.
    _label->setTextFormat(Qt::PlainText);
    _label->setWordWrap(true);
    _label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A click gives focus, so the keyboard can extend the selection, but Tab passes over it. Set
    // after the interaction flags, because setting those changes the focus policy too.
    _label->setFocusPolicy(Qt::ClickFocus);
    _label->setContextMenuPolicy(Qt::DefaultContextMenu);
    _label->setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    restyle();
}

void SelectableText::setText(const QString &text)
{
    // Besides saving a layout pass, this keeps the user's selection when the same text is set
    // again.
    if (text == _label->text())
        return;
    _label->setText(text);
    updateGeometry();
}

QString SelectableText::text() const
{
    return _label->text();
}

void SelectableText::restyle()
{
    const ui::TextStyle style = _style(look().theme());
    _label->setFont(style.font(look().textScale()));
    // Starts from the label's own palette, so roles not set below keep their colours.
    QPalette palette = _label->palette();
    // A style without a colour of its own falls back to the theme's text colour on a surface.
    const QColor ink = style.color.value_or(look().color(&colour::ColorScheme::onSurface));
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Text, ink);
    // The highlight is translucent and the selected text keeps its ink, so selecting does not
    // recolour the figures.
    palette.setColor(QPalette::Highlight, ColorExtension::withAlpha(look().color(&colour::ColorScheme::primary), 0.3));
    palette.setColor(QPalette::HighlightedText, ink);
    _label->setPalette(palette);
    // Figures are left-to-right text; they still sit at the line's start.
    _label->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute |
                         (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    updateGeometry();
}

QSize SelectableText::sizeHint() const
{
    return _label->sizeHint();
}

QSize SelectableText::minimumSizeHint() const
{
    return {0, _label->heightForWidth(1)};
}

int SelectableText::heightForWidth(int width) const
{
    return _label->heightForWidth(width);
}

void SelectableText::lookChanged()
{
    restyle();
}

void SelectableText::changeEvent(QEvent *event)
{
    View::changeEvent(event);
    // The alignment is chosen in restyle() from the direction, so it has to be chosen again.
    if (event->type() == QEvent::LayoutDirectionChange)
        restyle();
}

void SelectableText::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _label->setGeometry(rect());
}

// Reads values, localized texts and the expiry at construction; later changes of them need a new
// view.
SubscriptionInfoDetailView::SubscriptionInfoDetailView(SubscriptionInfo info, QWidget *parent)
    : View(parent)
    , _info(std::move(info))
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    column->addWidget(generateSectionV3(
        {buildItem(subscriptioninfo::trafficText(subscriptioninfo::usedBytes(_info)), texts.usedTraffic()),
         buildItem(subscriptioninfo::trafficText(std::max<qint64>(_info.total, 0)), texts.totalTraffic())},
        texts.trafficUsage()));
    column->addSpacing(defaultSubscriptionInfo.sectionGap);
    column->addWidget(generateSectionV3({buildItem(subscriptioninfo::expiryText(_info), std::nullopt)},
                                        texts.expireTime()));
    // Takes up spare height, so the sections stay together at the top.
    column->addStretch(1);
}

// With a label, the label is the row's title and the figure its subtitle; without one, the figure
// itself becomes the title and takes the title style.
QWidget *SubscriptionInfoDetailView::buildItem(const QString &value, const std::optional<QString> &label)
{
    DecorationListItemOptions options;
    auto *figure = new SelectableText(value, label ? SelectableText::StyleOf(&BuildContextExtension::listSubtitleStyle)
                                                   : SelectableText::StyleOf(&BuildContextExtension::listTitleStyle));
    // Kept so that the figures can be reached after they have been handed to their list items.
    _figures.append(figure);
    if (label) {
        options.title = RowText::title(*label);
        options.subtitle = figure;
    } else {
        options.title = figure;
    }
    return new DecorationListItem(std::move(options));
}
