#pragma once

// Two views of a subscription's usage record:
//
// - SubscriptionInfoView: one line (used / total, and the expiry when it
//   fits) over a thin bar of the used share; nothing without a total.
// - SubscriptionInfoDetailView: the used and total traffic and the expiry
//   in two card sections, each figure selectable and copyable.
//
//   auto *usage = new SubscriptionInfoView(profile.subscriptionInfo, sheet);

#include "app/models/subscription_info.h"
#include "platform/ui/look/text_style.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QString>

#include <functional>

class LinearProgressBar;
class QLabel;
class RowText;

namespace ui {
struct ThemeContext;
}

// The texts both views show.
namespace subscriptioninfo {

// Upload plus download, never overflowing.
[[nodiscard]] qint64 usedBytes(const SubscriptionInfo &info);
// The used share clamped to 0..1; none without a total.
[[nodiscard]] std::optional<double> progressOf(const SubscriptionInfo &info);
// A byte count as the traffic figure ("1.5GB").
[[nodiscard]] QString trafficText(qint64 bytes);
// The expiry date, or "Never expires" without one.
[[nodiscard]] QString expiryText(const SubscriptionInfo &info);

// The first line at `width`: whether the expiry follows the usage text.
// It is left out before the usage text would be cut.
[[nodiscard]] bool expiryFits(double usageWidth, double expiryWidth, double width);

} // namespace subscriptioninfo

class SubscriptionInfoView final : public ui::View
{
public:
    explicit SubscriptionInfoView(SubscriptionInfo info, QWidget *parent = nullptr);

    void setSubscriptionInfo(const SubscriptionInfo &info);
    [[nodiscard]] const SubscriptionInfo &subscriptionInfo() const { return _info; }

    [[nodiscard]] RowText *usageText() const { return _usage; }
    [[nodiscard]] RowText *expiryText() const { return _expiry; }
    [[nodiscard]] LinearProgressBar *bar() const { return _bar; }
    // True when the expiry shows at the present width.
    [[nodiscard]] bool showsExpiry() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

    [[nodiscard]] static ui::TextStyle usageStyle(const ui::ThemeContext &theme);
    [[nodiscard]] static ui::TextStyle expiryStyle(const ui::ThemeContext &theme);

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void layOut();
    [[nodiscard]] double lineHeight() const;
    [[nodiscard]] QSizeF measured(const QString &text, const ui::TextStyle &style) const;

    SubscriptionInfo _info;
    RowText *_usage;
    RowText *_expiry;
    LinearProgressBar *_bar;
};

// A plain text that the user can select with the mouse and the keyboard
// and copy, with the standard menu, in a style of the look.
class SelectableText final : public ui::View
{
public:
    using StyleOf = std::function<ui::TextStyle(const ui::ThemeContext &)>;

    SelectableText(QString text, StyleOf style, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QLabel *label() const { return _label; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    StyleOf _style;
    QLabel *_label;
};

class SubscriptionInfoDetailView final : public ui::View
{
public:
    explicit SubscriptionInfoDetailView(SubscriptionInfo info, QWidget *parent = nullptr);

    [[nodiscard]] const SubscriptionInfo &subscriptionInfo() const { return _info; }
    // The figures in order: used, total, expiry.
    [[nodiscard]] const QList<SelectableText *> &figures() const { return _figures; }

private:
    // A card row: the label over the value, or the value alone.
    [[nodiscard]] QWidget *buildItem(const QString &value, const std::optional<QString> &label);

    SubscriptionInfo _info;
    QList<SelectableText *> _figures;
};
