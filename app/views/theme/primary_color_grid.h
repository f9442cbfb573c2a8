#pragma once

// The swatches of the theme-colour card: the none swatch (the desktop's
// colours), one per saved colour, then in normal mode the Add button, in a
// wrap 12 apart. A tap selects a swatch; a long press or a right click
// (or the menu key) marks it for removal; the marked swatch carries a
// delete target.

#include "platform/ui/controls/view.h"

#include <QList>

#include <functional>
#include <optional>
#include <vector>

class Button;
class ColorSchemeBox;
class EffectGestureDetector;

struct PrimaryColorGridContent
{
    QList<qint64> colors;
    // None: the none swatch is selected.
    std::optional<qint64> selected;
    // The colour marked for removal; none in normal mode.
    std::optional<qint64> marked;

    friend bool operator==(const PrimaryColorGridContent &, const PrimaryColorGridContent &) = default;
};

// What the swatches report, each with the swatch's colour (none: the none
// swatch).
struct PrimaryColorGridIntents
{
    std::function<void(std::optional<qint64>)> onTap;
    std::function<void(std::optional<qint64>)> onMark;
    std::function<void(qint64)> onDelete;
    std::function<void()> onAdd;
};

class PrimaryColorTile final : public ui::View
{
public:
    PrimaryColorTile(std::optional<qint64> color, const PrimaryColorGridIntents &intents, QWidget *parent = nullptr);

    [[nodiscard]] std::optional<qint64> color() const { return _color; }
    void setState(bool selected, bool marked);

    [[nodiscard]] ColorSchemeBox *box() const { return _box; }
    [[nodiscard]] EffectGestureDetector *detector() const { return _detector; }
    // Shown only while the swatch is marked.
    [[nodiscard]] Button *deleteTarget() const { return _delete; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void styleDelete();

    std::optional<qint64> _color;
    // The press under way became a long press: its release is no tap.
    bool _longPressed = false;
    std::function<void()> _markFromKeyboard;
    EffectGestureDetector *_detector;
    ColorSchemeBox *_box;
    Button *_delete;
};

class PrimaryColorGrid final : public ui::View
{
public:
    explicit PrimaryColorGrid(PrimaryColorGridIntents intents, QWidget *parent = nullptr);

    void setContent(const PrimaryColorGridContent &content);
    [[nodiscard]] const PrimaryColorGridContent &content() const { return _content; }

    // The none swatch first, then one per colour.
    [[nodiscard]] const std::vector<PrimaryColorTile *> &tiles() const { return _tiles; }
    [[nodiscard]] Button *addButton() const { return _add; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void styleAdd();
    // The shown pieces in order.
    [[nodiscard]] std::vector<QWidget *> pieces() const;
    // Places the pieces for `width`; answers the height they take.
    int place(int width, bool apply) const;

    PrimaryColorGridIntents _intents;
    PrimaryColorGridContent _content;
    bool _built = false;
    std::vector<PrimaryColorTile *> _tiles;
    Button *_add;
};
