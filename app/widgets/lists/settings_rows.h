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
// - ListItem: the settings row, one of six behaviours (open a page, edit a
//   text in an input dialog, pick in an options dialog, a switch, one radio
//   choice, a plain tap), drawn as a plain tile or, under an item position,
//   as a card row.
// - RadioGroup: the selected value of the radio rows below it.
//
// Header, footer and row texts are plain text.
//
//   auto *page = new QVBoxLayout(body);
//   for (QWidget *w : generateSection({row1, row2}, texts.general(), true))
//       page->addWidget(w);
//   page->addWidget(generateSectionV3({card1, card2}, texts.network(), texts.networkTip()));

#include "app/enum/ui_enums.h"
#include "app/widgets/style/list_row_style.h"
#include "app/widgets/text/text.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/scope/scope.h"
#include "platform/ui/look/theme_context.h"

#include <QList>
#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class CommonCard;
class CommonToggle;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class RowSeparator;

namespace ui {
class OpenContainer;
} // namespace ui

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
    // Without a tap: the row keeps its enabled colours instead of the
    // disabled ones (a row that is pressable at other times).
    bool readOnly = false;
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
    explicit DecorationListItem(DecorationListItemOptions options, QWidget *parent = nullptr,
                                const SettingsRowStyle &st = defaultSettingsRow);
    ~DecorationListItem() override;

    [[nodiscard]] CommonCard *card() const { return _card; }
    [[nodiscard]] ListTile *tile() const { return _tile; }
    [[nodiscard]] RowSeparator *separator() const { return _separator; }
    [[nodiscard]] const std::shared_ptr<ui::WidgetStatesController> &states() const { return _states; }
    [[nodiscard]] bool isSorting() const { return _sorting; }
    [[nodiscard]] bool isDragProxy() const { return _proxy.has_value(); }

    void setSelected(bool selected);
    void setInvalid(bool invalid);
    // What a tap does from now on; none: the row takes no tap.
    void setOnTap(std::function<void()> onTap);

private:
    void refresh();
    [[nodiscard]] ui::BorderRadius cornerShape() const;

    const SettingsRowStyle &_st;
    DecorationListItemOptions _options;
    std::shared_ptr<ui::WidgetStatesController> _states;
    CommonCard *_card = nullptr;
    ListTile *_tile = nullptr;
    RowSeparator *_separator = nullptr;
    ItemPosition _position = ItemPosition::startAndEnd;
    bool _sorting = false;
    // A leading part that takes no presses of its own (a row's radio) keeps
    // that outside sorting.
    bool _leadingInert = false;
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

// The value of the selected radio row below it (null: none) and what
// choosing a row does.
struct RadioGroupValue
{
    QVariant value;
    std::function<void(const QVariant &)> onChanged;

    friend bool operator==(const RadioGroupValue &a, const RadioGroupValue &b) { return a.value == b.value; }
};

class RadioGroup final : public ui::InheritedScope<RadioGroup, RadioGroupValue>
{
public:
    using InheritedScope::InheritedScope;
};

// The parts every row has; the row takes over the widgets.
struct ListItemContent
{
    QWidget *leading = nullptr;
    // Required.
    QWidget *title = nullptr;
    QWidget *subtitle = nullptr;
    QWidget *trailing = nullptr;
    // 16 left and right when absent.
    std::optional<QMarginsF> padding;
    std::optional<double> titleGap;
    double minTextPadding = 10;
    // The plain tile's background.
    std::optional<QColor> background;
    // The plain tile's minimum height; 56 when absent.
    std::optional<double> minHeight;
    // The plain row's tap.
    std::function<void()> onTap;
};

struct ListItemOpen
{
    // Receives what the page was closed with.
    std::function<void(const std::any &result)> onChanged;
    // The wider layouts' page: a full page on every layout.
    bool forceFull = true;
};

struct ListItemInput
{
    QString dialogTitle;
    QString value;
    int maxLength = 0;
    // The entered text, none when the dialog was dismissed.
    std::function<void(const std::optional<QString> &)> onChanged;
    std::optional<QString> resetValue;
    QString suffixText;
    std::function<std::optional<QString>(const QString &)> validator;
};

// The settings row. Its form follows its place: a plain tile (leading,
// title, subtitle, trailing; hover and pressed layers), or a card row when
// an item position encloses it. Open, input and options rows answer
// through their callbacks once the page or dialog has closed.
//
//   auto *port = ListItem::input(RowText::title(texts.port()), RowText::subtitle(QString::number(port)),
//                                {.dialogTitle = texts.port(), .value = QString::number(port), .maxLength = 5,
//                                 .onChanged = [](const std::optional<QString> &text) { ... }});
class ListItem final : public ui::View
{
public:
    enum class Behaviour { plain, open, input, options, toggle, radio };
    enum class Form { tile, card };

    // A page of an open row; it closes itself (ui::safeNestedPop) with its
    // result.
    using PageBuilder = std::function<QWidget *()>;

    explicit ListItem(ListItemContent content, QWidget *parent = nullptr);
    ~ListItem() override;

    [[nodiscard]] static ListItem *open(QWidget *title, PageBuilder page, ListItemOpen open = {},
                                        QWidget *leading = nullptr, QWidget *subtitle = nullptr);
    [[nodiscard]] static ListItem *input(QWidget *title, QWidget *subtitle, ListItemInput input,
                                         QWidget *leading = nullptr);
    [[nodiscard]] static ListItem *toggle(QWidget *title, bool value, std::function<void(bool)> onChanged,
                                          QWidget *leading = nullptr, QWidget *subtitle = nullptr);
    // Selected when the enclosing RadioGroup holds `value`.
    [[nodiscard]] static ListItem *radio(QWidget *title, QVariant value, std::function<void()> onTap,
                                         QWidget *trailing = nullptr);
    // `onChosen` receives the index of the chosen option; nothing when the
    // dialog closes without a choice.
    [[nodiscard]] static ListItem *optionsByIndex(QWidget *title, QWidget *subtitle, QWidget *leading,
                                                  QString dialogTitle, QStringList texts, int currentIndex,
                                                  std::function<void(int)> onChosen);
    // `onChanged` receives the chosen option, which may itself be an empty
    // value (T an optional); it is not called without a choice.
    template <class T>
    [[nodiscard]] static ListItem *options(QWidget *title, QWidget *subtitle, QWidget *leading, QString dialogTitle,
                                           QList<T> options, const T &value,
                                           std::function<QString(const T &)> textOf,
                                           std::function<void(const T &)> onChanged)
    {
        QStringList texts;
        for (const T &option : options)
            texts.append(textOf(option));
        const int current = int(options.indexOf(value));
        return optionsByIndex(title, subtitle, leading, std::move(dialogTitle), std::move(texts), current,
                              [options = std::move(options), onChanged = std::move(onChanged)](int index) {
                                  if (onChanged && index >= 0 && index < options.size())
                                      onChanged(options.at(index));
                              });
    }

    [[nodiscard]] Behaviour behaviour() const { return _behaviour; }
    [[nodiscard]] Form form() const { return _card ? Form::card : Form::tile; }
    // The plain tile, or the card row's tile.
    [[nodiscard]] ListTile *tile() const { return _tile; }
    [[nodiscard]] DecorationListItem *card() const { return _card; }
    // The narrow layout's open row.
    [[nodiscard]] ui::OpenContainer *container() const { return _container; }
    // The switch of a toggle row, the radio of a radio row.
    [[nodiscard]] CommonToggle *toggleControl() const { return _toggle; }
    // A toggle row's value.
    void setValue(bool value);

    // What a tap on the row does.
    void tap();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Action;

    ListItem(ListItemContent content, Behaviour behaviour, std::shared_ptr<Action> action);
    void build();
    void releaseParts();
    [[nodiscard]] QWidget *buildTile(std::function<void()> onTap);
    [[nodiscard]] bool narrowLayout() const;
    [[nodiscard]] QWidget *inner() const;

    ListItemContent _content;
    Behaviour _behaviour;
    std::shared_ptr<Action> _action;
    std::optional<ItemPosition> _position;
    std::optional<bool> _builtNarrow;
    CommonToggle *_toggle = nullptr;
    ListTile *_tile = nullptr;
    DecorationListItem *_card = nullptr;
    ui::OpenContainer *_container = nullptr;
};
