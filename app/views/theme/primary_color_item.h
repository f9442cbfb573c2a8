#pragma once

// The theme-colour card of the theme page: its header ("Theme color" with
// the variant button, or Cancel in removal mode, and a reset button while
// the colours are not the defaults) and the swatch grid below. Removal mode
// (one colour marked) is the card's own state: a long press or right click
// marks a colour, Cancel, Back or any tap leaves it, a confirmed delete ends
// it. Adding, deleting, resetting and the variant go through their dialogs
// first; the writes are the owner's intents.

#include "app/enum/theme_enums.h"
#include "app/models/shell_state.h"
#include "app/views/theme/primary_color_grid.h"
#include "app/views/theme/theme_style.h"

#include "platform/ui/controls/view.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class Button;
class ElasticButton;

namespace ui {
class CommonPopScope;
} // namespace ui

struct PrimaryColorIntents
{
    std::function<void(std::optional<qint64>)> select;
    // False when the list already holds the colour.
    std::function<bool(qint64)> add;
    std::function<void(qint64)> remove;
    std::function<void()> reset;
    std::function<void(DynamicSchemeVariant)> setVariant;
};

class PrimaryColorItem final : public ui::View
{
public:
    explicit PrimaryColorItem(PrimaryColorIntents intents, QWidget *parent = nullptr,
                              const ThemePageStyle &st = defaultThemePage);
    ~PrimaryColorItem() override;

    void setContent(const ThemeColorsSelectorState &content);
    [[nodiscard]] const ThemeColorsSelectorState &content() const { return _content; }
    // The colour marked for removal; none in normal mode.
    [[nodiscard]] std::optional<qint64> marked() const { return _marked; }

    [[nodiscard]] PrimaryColorGrid *grid() const { return _grid; }
    [[nodiscard]] Button *variantButton() const { return _variant; }
    [[nodiscard]] Button *cancelButton() const { return _cancel; }
    [[nodiscard]] Button *resetButton() const { return _reset; }

    // The steps, as the controls start them.
    void select(std::optional<qint64> color);
    void mark(std::optional<qint64> color);
    void leaveRemoval();
    QCoro::Task<> add();
    QCoro::Task<> askDelete(qint64 color);
    QCoro::Task<> askReset();
    QCoro::Task<> chooseVariant();

protected:
    void lookChanged() override;

private:
    // Back in removal mode leaves it and keeps the page.
    static QCoro::Task<bool> allowPop(QPointer<PrimaryColorItem> item);
    void setMarked(std::optional<qint64> color);
    void refresh();
    void styleHeader();

    const ThemePageStyle &_st;
    PrimaryColorIntents _intents;
    ThemeColorsSelectorState _content;
    std::optional<qint64> _marked;
    Button *_variant;
    Button *_cancel;
    Button *_reset;
    ElasticButton *_variantBox;
    ElasticButton *_cancelBox;
    ElasticButton *_resetBox;
    PrimaryColorGrid *_grid;
    ui::CommonPopScope *_popScope;
};
