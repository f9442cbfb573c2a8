#pragma once

// The kit's painted buttons and the application's button families.
//
// - Button: one ui::Control for every kind of ButtonKind, painted from its
//   resolved style (app/widgets/style/button_style.h): surface, overlay, side,
//   a GlyphIcon under an icon theme of the style's size and colour, and a
//   label. It has the button role, the kit tooltip and `clicked`; without
//   `onPressed` it is inactive and shows the disabled look.
// - ElasticButton: the elastic press around a button, with a theme scope
//   that takes the pressed overlay away from the icon and filled buttons
//   below it; every other property stays the ambient one.
// - TonalButtonTheme / TonalButtonGroup: the tonal icon buttons of bars and
//   action rows, alone or on one pill that swells as a piece.
// - MoreActionButton, CornerBadgeButton, CommonFloatingActionButton and
//   FloatingActionButtonExtendedBuilder.
//
//   auto *refresh = new Button(ButtonKind::icon, bar);
//   refresh->setIcon(refreshGlyph());
//   refresh->setTooltip(texts.refresh());
//   refresh->setOnPressed([=] { action->refresh(); });

#include "app/icons/icon_theme.h"
#include "app/models/glyph_record.h"
#include "app/widgets/style/button_style.h"
#include "platform/ui/controls/control.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class GlyphIcon;
class Tooltip;

namespace ui {
class AnimationController;
class ElasticPress;
} // namespace ui

class Button : public ui::Control
{
public:
    explicit Button(ButtonKind kind, QWidget *parent = nullptr);
    ~Button() override;

    [[nodiscard]] ButtonKind kind() const { return _kind; }

    void setIcon(std::optional<Glyph> glyph);
    void setLabel(const QString &label);
    [[nodiscard]] const QString &label() const { return _label; }
    // The kit tooltip, and the accessible name when there is no label.
    void setTooltip(const QString &tooltip);
    [[nodiscard]] Tooltip *tooltip() const { return _tooltip; }
    // None makes the button inactive: no press, the disabled look.
    void setOnPressed(std::function<void()> onPressed);
    [[nodiscard]] bool hasOnPressed() const { return bool(_onPressed); }
    void setSelected(bool selected);

    // The button's own style, over the scope's and the defaults.
    void setStyle(ButtonStyle style);
    [[nodiscard]] ButtonStyle effectiveStyle() const;
    [[nodiscard]] ResolvedButtonStyle resolved() const;
    [[nodiscard]] ResolvedButtonStyle resolvedAt(ui::WidgetStates states) const;

    // The painted surface: the widget less its tap-target margin.
    [[nodiscard]] QRectF surfaceRect() const;
    [[nodiscard]] GlyphIcon *iconWidget() const { return _icon; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The icon and label, between the padding.
    [[nodiscard]] virtual QSizeF contentSize(const ResolvedButtonStyle &style) const;
    // Paints the label in `content`; the icon is a child widget placed by
    // `layoutContent`.
    virtual void paintLabel(QPainter &painter, const ResolvedButtonStyle &style, const QRectF &content);
    // The icon's place: centred with the label after it.
    [[nodiscard]] virtual QRectF iconRect(const ResolvedButtonStyle &style) const;
    [[nodiscard]] double labelWidthOf(const ResolvedButtonStyle &style) const;
    [[nodiscard]] QRectF contentRect(const ResolvedButtonStyle &style) const;
    void layoutContent();
    void restyle();

    void activate() override;
    void widgetStatesChanged() override;
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QSizeF visualSize(const ResolvedButtonStyle &style) const;
    void refreshIconTheme();
    void refreshAccessibleName();

    ButtonKind _kind;
    ButtonStyle _own;
    ButtonThemeData _theme;
    IconThemeData _ambientIcons;
    IconTheme *_iconTheme = nullptr;
    GlyphIcon *_icon = nullptr;
    QString _label;
    QString _tooltipText;
    Tooltip *_tooltip = nullptr;
    std::function<void()> _onPressed;
};

// Sends the pointer presses, moves and releases of a box's descendants to
// the box too (in its coordinates), so that an elastic press on the box
// follows a pointer that lands on one of its buttons.
class PointerForwarder final : public QObject
{
public:
    explicit PointerForwarder(QWidget *box);
    // Forwards from `widget` and everything below it.
    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_box;
};

class ElasticButton final : public ui::View
{
public:
    ElasticButton(bool enabled, QWidget *child, QWidget *parent = nullptr);

    void setPressEnabled(bool enabled);
    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] ui::ElasticPress *press() const { return _press; }

    // `ambient` with the pressed overlay of the icon and filled buttons
    // made transparent, every other answer kept.
    [[nodiscard]] static ButtonThemeData withoutPressFeedback(const ButtonThemeData &ambient);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> _child;
    ButtonThemeScope *_scope;
    ui::ElasticPress *_press = nullptr;
};

enum class TonalButtonSize { bar, section, compact };

struct TonalButtonMetrics
{
    double size;
    double iconSize;
};

[[nodiscard]] TonalButtonMetrics metricsOf(TonalButtonSize size);

// Restyles the icon and filled buttons below it as tonal buttons of `size`,
// with transparent backgrounds inside a group; draws nothing itself. Icons
// below it are drawn filled.
class TonalButtonTheme final : public ui::View
{
public:
    TonalButtonTheme(bool inGroup, TonalButtonSize size, QWidget *parent = nullptr);

    // Takes `child`, laid out to fill the theme.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }

    [[nodiscard]] static ButtonThemeData dataOf(const ui::Look &look, bool inGroup, TonalButtonSize size);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _inGroup;
    TonalButtonSize _size;
    ButtonThemeScope *_scope;
    QPointer<QWidget> _child;
};

// Buttons in a row on one secondary-container pill under one elastic press.
class TonalButtonGroup final : public ui::View
{
public:
    TonalButtonGroup(TonalButtonSize size, QList<QWidget *> children, QWidget *parent = nullptr);

    [[nodiscard]] ui::ElasticPress *press() const { return _press; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TonalButtonTheme *_theme;
    ui::ElasticPress *_press;
};

class CommonCard;

// A full-width card row with a title and a chevron (or a trailing widget)
// that opens a further page.
class MoreActionButton final : public ui::View
{
public:
    MoreActionButton(const QString &title, std::function<void()> onPressed, QWidget *trailing = nullptr,
                     QWidget *parent = nullptr);

    [[nodiscard]] CommonCard *card() const { return _card; }

private:
    CommonCard *_card;
};

// A 24 px round badge on a tile's corner.
class CornerBadgeButton final : public ui::View
{
public:
    CornerBadgeButton(Glyph glyph, const QString &tooltip, std::function<void()> onPressed,
                      QWidget *parent = nullptr);

    [[nodiscard]] Button *button() const { return _button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Button *_button;
};

// Calls `builder` with the scaffold's extended flag (true without a
// provider) and shows what it builds; builds again when the flag changes.
class FloatingActionButtonExtendedBuilder final : public ui::View
{
public:
    FloatingActionButtonExtendedBuilder(std::function<QWidget *(bool extended)> builder, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<QWidget *(bool)> _builder;
    std::optional<bool> _extended;
    QPointer<QWidget> _child;
};

// The scaffold's floating action button: the icon, and the label while the
// scaffold asks for the extended form. The label part fades (to 0.4) and
// resizes over 200 ms on ease-out-back, growing from the icon; keyboard
// focus draws a 3 px primary outline. It swells under the pointer only
// when it has `onPressed`.
class CommonFloatingActionButton final : public Button
{
public:
    CommonFloatingActionButton(Glyph icon, const QString &label, std::function<void()> onPressed,
                               QWidget *parent = nullptr);
    ~CommonFloatingActionButton() override;

    [[nodiscard]] bool isExtended() const { return _extended; }
    [[nodiscard]] bool isFocused() const { return _isFocused; }
    // The label part now: its width (the overshoot of the curve may pass
    // the label's) and its opacity.
    [[nodiscard]] double labelWidth() const { return labelPartWidth(); }
    [[nodiscard]] double labelOpacity() const;
    [[nodiscard]] bool isAnimating() const;

protected:
    [[nodiscard]] QSizeF contentSize(const ResolvedButtonStyle &style) const override;
    void paintLabel(QPainter &painter, const ResolvedButtonStyle &style, const QRectF &content) override;
    [[nodiscard]] QRectF iconRect(const ResolvedButtonStyle &style) const override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setExtended(bool extended);
    void ensureControllers();
    void setFocusedLook(bool focused);

    bool _extended = true;
    bool _isFocused = false;
    [[nodiscard]] double fullLabelWidth() const;
    [[nodiscard]] double labelPartWidth() const;

    // The label part's width runs from `_fromWidth` to `_toWidth`; its
    // opacity from `_fromOpacity` to `_toOpacity`.
    std::unique_ptr<ui::AnimationController> _size;
    std::unique_ptr<ui::AnimationController> _fade;
    double _fromWidth = 0;
    double _toWidth = 0;
    double _fromOpacity = 1;
    double _toOpacity = 1;
};
