#pragma once

// The line sheet's rows, painted (a subscription's group can hold thousands
// of proxies): one row per proxy, in the order given, with 0.7 dividers
// inset 18 on both sides in `lmBorder`.
//
// A row: the name in the title style 15 (semibold when selected, medium
// otherwise); at the end, while its test is queued or running, a 14 px
// spinner in the accent, else "--" (no delay, or below 1) or "N ms" in the
// digit style 13 coloured by `lmDelayColor`; 12 further on a 19 px mark: a
// filled check circle in the accent when selected, else an empty ring in
// `lmSecondaryLabel` at 35 %. A click, Enter or Space on a row reports
// `onChosen(name)`.
//
//   list->setNames(names);                 // the rows, in order
//   list->setRow({.name = "hk", .delay = 120});

#include "app/widgets/account_portal/lm_simple_home_content.h"
#include "app/widgets/lists/painted_list.h"

#include <QStringList>

#include <functional>

namespace lmlinelist {
class Model;
} // namespace lmlinelist

class LmLineList final : public PaintedList
{
public:
    explicit LmLineList(QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~LmLineList() override;

    // The rows, in order; a row keeps its content while its name stays.
    void setNames(const QStringList &names);
    // The content of the row `row.name`; nothing for a name not listed.
    void setRow(const LmLineRowContent &row);
    // The row of `name`; null when it is not listed.
    [[nodiscard]] const LmLineRowContent *rowContent(const QString &name) const;
    [[nodiscard]] QStringList names() const;
    // The full height of the rows, so that a sheet sized to its content
    // can ask for it.
    [[nodiscard]] double rowsExtent() const;

    std::function<void(const QString &name)> onChosen;

protected:
    void animationTick() override;

private:
    void followSpinners();

    lmlinelist::Model *_model;
};
