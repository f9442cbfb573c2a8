#pragma once

// The floating list of completion suggestions above the code editor. It only
// shows them: the controller keeps the suggestions, the selection and the
// keys. It never takes focus; a click on a row accepts that row.

#include "app/editor_schema/completion_types.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/controls/view.h"

#include <QFont>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QScrollBar;

namespace ui {
class AnimationController;
}

class EditorCompletionPopup final : public ui::View
{
public:
    struct Content
    {
        QList<CompletionSuggestion> suggestions;
        std::optional<int> selected;
        // The editor's text font.
        QFont font;
        friend bool operator==(const Content &, const Content &) = default;
    };

    explicit EditorCompletionPopup(std::function<void(int index)> onAccept, QWidget *parent = nullptr);

    void setContent(const Content &content);
    [[nodiscard]] const Content &content() const { return _content; }

    // The card's width within `available` and its height for all rows.
    [[nodiscard]] QSize preferredSize(int available) const;
    // The card inside the widget, which also holds the card's shadow.
    [[nodiscard]] QRect cardRect() const;
    // Sets the card's rectangle in the parent's coordinates at once.
    void placeCard(const QRect &card);
    // Places a card of `size` where `layout` puts a card of a size. While the
    // popup is shown a new size is reached over the shape duration, each
    // frame placed through `layout` again (the caret may move meanwhile);
    // a hidden popup takes it at once.
    void placeCard(QSize size, std::function<QRect(QSize)> layout);
    // The size the card is moving to (its size when at rest).
    [[nodiscard]] QSize targetSize() const { return _target; }
    // True while the card's size or colours move.
    [[nodiscard]] bool isMoving() const;
    // How far the shadow reaches past the card.
    [[nodiscard]] static int shadowMargin();
    [[nodiscard]] double itemExtent() const;
    [[nodiscard]] int labelRoom() const { return _labelRoom; }
    // The row under a point of the popup, if any.
    [[nodiscard]] std::optional<int> rowAt(QPoint point) const;
    [[nodiscard]] QScrollBar *scrollBar() const { return _bar; }
    [[nodiscard]] int offset() const;
    // Whether row `index` shows its detail at the current width.
    [[nodiscard]] bool showsDetail(int index) const;

    static constexpr int kPadX = 8;
    static constexpr int kPadY = 6;
    static constexpr int kRowSpacing = 2;
    static constexpr int kRowPadX = 10;
    static constexpr double kRadius = 16;
    static constexpr double kRowRadius = 8;
    // How long a change of the card's size or colours takes.
    static constexpr std::chrono::milliseconds kShapeDuration{200};

protected:
    void lookChanged() override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void measure();
    void updateBar();
    void revealSelected();
    [[nodiscard]] QFont detailFont() const;
    [[nodiscard]] std::optional<double> fontSize() const;
    // The colours painted now: the look's, or on the way to them.
    [[nodiscard]] colour::ColorScheme shownScheme() const;
    void placeShape();

    std::function<void(int)> _onAccept;
    Content _content;
    QList<int> _labelWidths;
    QList<int> _detailWidths;
    int _labelRoom = 0;
    QScrollBar *_bar;

    // The card's size: from `_from` to `_target` as `_shape` runs.
    QSize _from;
    QSize _target;
    std::function<QRect(QSize)> _layout;
    std::unique_ptr<ui::AnimationController> _shape;
    // The colours a new look is reached from.
    std::optional<colour::ColorScheme> _fromScheme;
    std::optional<colour::ColorScheme> _paintedScheme;
    std::unique_ptr<ui::AnimationController> _colours;
};
