#pragma once

// The floating list of completion suggestions above the code editor. It only
// shows them: the controller keeps the suggestions, the selection and the
// keys. It never takes focus; a click on a row accepts that row.

#include "app/features/editor/completion_types.h"
#include "platform/ui/controls/view.h"

#include <QFont>

#include <functional>
#include <optional>

class QScrollBar;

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
    // Sets the card's rectangle in the parent's coordinates.
    void placeCard(const QRect &card);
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

protected:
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

    std::function<void(int)> _onAccept;
    Content _content;
    QList<int> _labelWidths;
    QList<int> _detailWidths;
    int _labelRoom = 0;
    QScrollBar *_bar;
};
