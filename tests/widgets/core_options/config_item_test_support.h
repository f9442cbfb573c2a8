#pragma once

// Option rows in a page pushed over a first page. The scene does what a
// screen does with them: it hands each row the value of a test cell of the
// scene's container and stores each change in that cell, counting them.

#include "app/widgets/core_options/config_item.h"

#include "platform/cells/cells.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/theme_context.h"

#include "tests/widgets/lists/edit_view_test_support.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <vector>

namespace configitemtest {

template <class T>
class Stored : public cells::Notifier<T>
{
public:
    T build(cells::Ref &) override { return {}; }
};

inline const cells::NotifierProvider<Stored<QString>> textCell{"configTestText", cells::Lifetime::keepAlive};
inline const cells::NotifierProvider<Stored<bool>> flagCell{"configTestFlag", cells::Lifetime::keepAlive};
inline const cells::NotifierProvider<Stored<std::optional<QString>>> choiceCell{"configTestChoice",
                                                                          cells::Lifetime::keepAlive};
inline const cells::NotifierProvider<Stored<QStringList>> listCell{"configTestList", cells::Lifetime::keepAlive};

// A page painted in the window's background colour.
class Page final : public ui::View
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), ui::toQColor(look().theme().colorScheme.surface));
    }
};

// Rows in a page pushed over the first page; every change is counted and
// stored in its cell.
struct RowsScene
{
    explicit RowsScene(QSize size = QSize(1000, 800))
        : edit(size)
    {
        page = new Page;
        column = new QVBoxLayout(page);
        column->setContentsMargins(16, 8, 16, 8);
    }

    // A row in the column, shown without a cell behind it.
    template <class R>
    R *add(R *row)
    {
        column->addWidget(row);
        return row;
    }

    // A row in the column that shows the cell's value as it changes.
    template <class R, class T>
    R *add(R *row, const cells::NotifierProvider<Stored<T>> &cell)
    {
        column->addWidget(row);
        const QPointer<R> held(row);
        parts.push_back(container().effect([held, &cell](cells::Ref &ref) {
            T value = ref.watch(cell);
            if (held)
                held->setValue(std::move(value));
        }));
        return row;
    }

    void show()
    {
        column->addStretch(1);
        edit.push(page);
    }

    template <class T>
    auto writer(const cells::NotifierProvider<Stored<T>> &cell)
    {
        return [this, &cell](const T &value) {
            ++writes;
            container().notifier(cell).setValue(value);
        };
    }

    template <class D>
    [[nodiscard]] D *dialog() const
    {
        ui::Route *route = edit.dialogs.navigator->currentRoute();
        return route && route->page() ? testsupport::descendantOf<D>(route->page()) : nullptr;
    }

    [[nodiscard]] cells::ProviderContainer &container() { return edit.dialogs.scene.container(); }

    editviewtest::EditScene edit;
    std::vector<cells::Subscription> parts;
    ui::View *page;
    QVBoxLayout *column;
    int writes = 0;
};

inline ConfigText fixed(const char *text)
{
    return [text](const AppLocalizations &) { return QString::fromUtf8(text); };
}

inline std::optional<QString> trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace configitemtest
