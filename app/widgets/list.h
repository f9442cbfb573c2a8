#pragma once

// List sections and their rows.
//
// - generateSection: the flat style, a ListHeader then plain rows with
//   hairlines between them (each row in a SeparatedListRow).
// - generateSectionV3: the grouped style, an optional header, the rows as
//   one block of card rows whose corners follow each row's place
//   (ItemPositionProvider around each row), an optional ListFooter.
// - DecorationListItem: the card row of grouped sections, a filled
//   CommonCard rounded 24 at the section's ends, with its hairline.
// - ListTile: the row layout inside both kinds (leading, title and subtitle,
//   trailing), pressable when it has a tap.
// - RowText: a plain text of a row or section in one of the list styles.
//
// Header, footer and row texts are plain text.
//
//   auto *page = new QVBoxLayout(body);
//   for (QWidget *w : generateSection({row1, row2}, texts.general(), true))
//       page->addWidget(w);
//   page->addWidget(generateSectionV3({card1, card2}, texts.network(), texts.networkTip()));

#include "app/enum/ui_enums.h"
#include "app/widgets/text.h"
#include "platform/ui/app_shape.h"
#include "platform/ui/control.h"
#include "platform/ui/scope.h"
#include "platform/ui/theme_context.h"

#include <QList>
#include <QMarginsF>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CommonCard;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class RowSeparator;

// One plain text in a style of the look, following the widget's layout
// direction.
class RowText final : public TextBlockView
{
public:
    using StyleOf = std::function<ui::TextStyle(const ui::ThemeContext &)>;

    RowText(QString text, StyleOf style, std::optional<int> maxLines = std::nullopt, bool ellipsis = true,
            QWidget *parent = nullptr);

    // The list-title and list-subtitle texts of a row.
    [[nodiscard]] static RowText *title(const QString &text);
    [[nodiscard]] static RowText *subtitle(const QString &text);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return _text; }

protected:
    [[nodiscard]] TextBlock::Request request() const override;
    void changeEvent(QEvent *event) override;

private:
    QString _text;
    StyleOf _style;
    std::optional<int> _maxLines;
    bool _ellipsis;
};

// The title of a section in the section-header style (2 lines at most, then
// an ellipsis) with its actions packed at the end, 4 apart.
class ListHeader final : public ui::View
{
public:
    ListHeader(const QString &title, QList<QWidget *> actions = {}, std::optional<QMarginsF> padding = std::nullopt,
               QWidget *parent = nullptr);

    [[nodiscard]] RowText *titleText() const { return _title; }
    // The padding in effect: the given one or the list-header padding.
    [[nodiscard]] QMarginsF effectivePadding() const { return _padding; }
    // 12 between the title and the actions; 0 without actions.
    [[nodiscard]] int titleGap() const;

private:
    RowText *_title;
    QMarginsF _padding;
    QHBoxLayout *_row;
};

// A note under a grouped section in body small, one size larger.
class ListFooter final : public ui::View
{
public:
    explicit ListFooter(const QString &footer, QWidget *parent = nullptr);

    [[nodiscard]] RowText *footerText() const { return _text; }

private:
    RowText *_text;
};

// The shared states of a separated row's tile, carried down from the row.
class SeparatedListRowStates final
    : public ui::InheritedScope<SeparatedListRowStates, std::shared_ptr<ui::WidgetStatesController>>
{
public:
    using InheritedScope::InheritedScope;
};

// A plain row of a flat section with the line under it. Its states
// controller is shared with the tile inside (read with statesOf), so a
// press or keyboard focus on the tile hides the line.
class SeparatedListRow final : public ui::View
{
public:
    SeparatedListRow(QWidget *row, bool separated, QWidget *parent = nullptr);

    // The controller of the nearest separated row above `reader`, else null.
    [[nodiscard]] static std::shared_ptr<ui::WidgetStatesController> statesOf(QWidget *reader);

    [[nodiscard]] QWidget *row() const { return _row; }
    [[nodiscard]] RowSeparator *separator() const { return _separator; }
    [[nodiscard]] const std::shared_ptr<ui::WidgetStatesController> &states() const { return _states; }

private:
    std::shared_ptr<ui::WidgetStatesController> _states;
    QPointer<QWidget> _row;
    RowSeparator *_separator;
};

struct ListTileOptions
{
    QWidget *leading = nullptr;
    // Required; marked as the start of the row's line.
    QWidget *title = nullptr;
    QWidget *subtitle = nullptr;
    QWidget *trailing = nullptr;
    // 16 left and right when absent. Left and right are the start and end
    // sides: right-to-left rows mirror them.
    std::optional<QMarginsF> padding;
    // 16 when absent.
    std::optional<double> titleGap;
    double minTextPadding = 10;
    double minHeight = 56;
    // Makes the tile pressable (with its press overlay); none leaves the
    // press to what lies beneath (a card).
    std::function<void()> onTap;
    // Shared with a separated row; the tile's own when null.
    std::shared_ptr<ui::WidgetStatesController> states;
};

class ListTile final : public ui::Control
{
public:
    explicit ListTile(ListTileOptions options, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *leading() const { return _options.leading; }
    [[nodiscard]] QWidget *title() const { return _options.title; }
    [[nodiscard]] QWidget *trailing() const { return _options.trailing; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyPadding();

    ListTileOptions _options;
    QHBoxLayout *_row;
};

struct DecorationListItemOptions
{
    QWidget *title = nullptr;
    QWidget *subtitle = nullptr;
    QWidget *leading = nullptr;
    QWidget *trailing = nullptr;
    bool selected = false;
    std::optional<double> titleGap;
    std::optional<QMarginsF> padding;
    std::function<void()> onTap;
    std::optional<double> minTextPadding;
    bool invalid = false;
};

// A card row of a grouped section. Its place comes from the nearest
// ItemPositionProvider (corners 24 at the section's ends); in sort mode
// (SortableItem) it takes no press while keeping its enabled colours, its
// leading widget ignores the pointer and its trailing widget sits in a
// SortableTrailing; as the lifted copy of a dragged row
// (ProxyDecoratorProvider) it has no line and no tap and rounds all corners
// to 24 × the lift.
class DecorationListItem final : public ui::View
{
public:
    static constexpr double kRadius = 24;
    static constexpr double kEndIndent = 14;
    static constexpr double kMinHeight = 56;

    explicit DecorationListItem(DecorationListItemOptions options, QWidget *parent = nullptr);
    ~DecorationListItem() override;

    [[nodiscard]] CommonCard *card() const { return _card; }
    [[nodiscard]] ListTile *tile() const { return _tile; }
    [[nodiscard]] RowSeparator *separator() const { return _separator; }
    [[nodiscard]] const std::shared_ptr<ui::WidgetStatesController> &states() const { return _states; }
    [[nodiscard]] bool isSorting() const { return _sorting; }
    [[nodiscard]] bool isDragProxy() const { return _proxy.has_value(); }

    void setSelected(bool selected);
    void setInvalid(bool invalid);

private:
    void refresh();
    [[nodiscard]] ui::BorderRadius cornerShape() const;

    DecorationListItemOptions _options;
    std::shared_ptr<ui::WidgetStatesController> _states;
    CommonCard *_card = nullptr;
    ListTile *_tile = nullptr;
    RowSeparator *_separator = nullptr;
    ItemPosition _position = ItemPosition::startAndEnd;
    bool _sorting = false;
    std::optional<double> _proxy;
};

// The flat section: the header (top 8 scaled by `ap` when `isFirst`, else
// the list-header padding) and the rows, each in a SeparatedListRow with a
// line under all but the last; nothing without rows.
[[nodiscard]] QList<QWidget *> generateSection(const QList<QWidget *> &rows, const QString &title,
                                               bool isFirst = false);

// The grouped section as one column: a ListHeader when there are rows and a
// title, the rows each under an ItemPositionProvider (startAndEnd for one
// row, else start, middle …, end), a ListFooter when there are rows and a
// footer.
[[nodiscard]] ui::View *generateSectionV3(const QList<QWidget *> &rows, const std::optional<QString> &title = {},
                                          const std::optional<QString> &footer = {});

// The item position of row `index` of `count`.
[[nodiscard]] ItemPosition itemPositionOf(int index, int count);
